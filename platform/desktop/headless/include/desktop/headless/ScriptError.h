#pragma once

#include <string>
#include <string_view>

#include "desktop/Desktop.h"

namespace desktop::headless {

// A script line that the headless desktop cannot carry out. The message reads
// `script line N: REASON: LINE`, so a failing test points at the line to fix.
class ScriptError : public Failure {
public:
    ScriptError(int lineNumber, std::string_view reason, std::string_view line);

    int lineNumber() const { return lineNumber_; }

private:
    int lineNumber_;
};

}  // namespace desktop::headless
