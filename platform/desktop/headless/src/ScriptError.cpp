#include "desktop/headless/ScriptError.h"

namespace desktop::headless {
namespace {

std::string describe(int lineNumber, std::string_view reason, std::string_view line) {
    std::string message = "script line " + std::to_string(lineNumber) + ": ";
    message += reason;
    // With no line text, the message ends after the reason.
    if (!line.empty()) {
        message += ": ";
        message += line;
    }
    return message;
}

}  // namespace

ScriptError::ScriptError(int lineNumber, std::string_view reason, std::string_view line)
    : Failure(describe(lineNumber, reason, line)), lineNumber_(lineNumber) {}

}  // namespace desktop::headless
