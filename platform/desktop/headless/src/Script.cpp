/*
 * Reads a script line by line and gives access to the parts of a line. Script::next yields the
 * trimmed text with its number but no tokens; tokenize splits that text, and its result must be
 * stored in the line before command, word or integer can see anything. Errors all leave through
 * ScriptLine::fail, which adds the line's number and text to the reason.
 */
#include "Script.h"

#include <charconv>

#include "desktop/headless/ScriptError.h"

namespace desktop::headless {
namespace {

bool isBlank(char c) {
    // Counting the carriage return as blank lets scripts with CRLF line ends read like those with
    // LF.
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace

// Never returns. Callers depend on that and go on to use values that their check has just vouched
// for.
void ScriptLine::fail(std::string_view reason) const {
    throw ScriptError(lineNumber, reason, text);
}

std::string_view ScriptLine::command() const {
    // An empty result matches no command name, so a line that starts with a quoted text is never
    // taken for a command.
    if (tokens.empty() || tokens.front().quoted) {
        return {};
    }
    return tokens.front().text;
}

std::string_view ScriptLine::word(std::size_t index) const {
    if (index >= argumentCount()) {
        fail("missing argument");
    }
    const Token& token = argument(index);
    if (token.quoted) {
        fail("a word is wanted, not a quoted text");
    }
    return token.text;
}

std::int64_t ScriptLine::integer(std::size_t index, std::int64_t low, std::int64_t high) const {
    std::string_view digits = word(index);
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // from_chars stops at the first character that does not fit, so 12x leaves end short of the
    // last character and is refused. A value too large for 64 bits sets error and is reported as
    // not a number too.
    if (error != std::errc{} || end != digits.data() + digits.size()) {
        fail("not a number");
    }
    if (value < low || value > high) {
        fail("number out of range");
    }
    return value;
}

void ScriptLine::expectArguments(std::size_t count) const {
    if (argumentCount() != count) {
        fail("wrong number of arguments");
    }
}

std::optional<ScriptLine> Script::next() {
    std::string raw;
    while (std::getline(in_, raw)) {
        // Blank and comment lines count as well, so the number matches the script as an editor
        // shows it. A # starts a comment only at the front of a line.
        ++lineNumber_;
        std::string_view text = trim(raw);
        if (!text.empty() && text.front() != '#') {
            return ScriptLine{lineNumber_, std::string(text), {}};
        }
    }
    return std::nullopt;
}

std::vector<Token> tokenize(const ScriptLine& line) {
    std::vector<Token> tokens;
    std::string_view rest = line.text;
    while (!rest.empty()) {
        if (isBlank(rest.front())) {
            rest.remove_prefix(1);
            continue;
        }
        Token token;
        // The text `say "a \"b\""` gives the bare word say and the quoted text a "b". A pair of
        // quotes with nothing between them still gives a token, quoted and empty.
        if (rest.front() == '"') {
            token.quoted = true;
            rest.remove_prefix(1);
            bool closed = false;
            while (!rest.empty() && !closed) {
                char c = rest.front();
                rest.remove_prefix(1);
                if (c == '"') {
                    closed = true;
                } else if (c == '\\') {
                    // The backslash is already removed, so rest starts with the character it
                    // escapes.
                    if (rest.empty() || (rest.front() != '"' && rest.front() != '\\')) {
                        line.fail("a backslash may escape only \" and \\");
                    }
                    token.text += rest.front();
                    rest.remove_prefix(1);
                } else {
                    token.text += c;
                }
            }
            if (!closed) {
                line.fail("a quoted text is not closed");
            }
            // Without this, `"a"b` would silently become two tokens.
            if (!rest.empty() && !isBlank(rest.front())) {
                line.fail("a quoted text must end before a blank");
            }
        } else {
            while (!rest.empty() && !isBlank(rest.front())) {
                if (rest.front() == '"') {
                    line.fail("a quote inside a word");
                }
                token.text += rest.front();
                rest.remove_prefix(1);
            }
        }
        tokens.push_back(std::move(token));
    }
    return tokens;
}

}  // namespace desktop::headless
