#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace desktop::headless {

struct Token {
    std::string text;
    bool quoted = false;
};

struct ScriptLine {
    int lineNumber = 0;
    std::string text;  // trimmed
    std::vector<Token> tokens;

    [[noreturn]] void fail(std::string_view reason) const;
    // The command word; empty when the line starts with a quoted text.
    std::string_view command() const;
    std::size_t argumentCount() const { return tokens.empty() ? 0 : tokens.size() - 1; }
    const Token& argument(std::size_t index) const { return tokens.at(index + 1); }
    // The unquoted word at argument `index`; a quoted text there fails the line.
    std::string_view word(std::size_t index) const;
    // A whole decimal number at argument `index` within [low, high].
    std::int64_t integer(std::size_t index, std::int64_t low, std::int64_t high) const;
    void expectArguments(std::size_t count) const;
};

class Script {
public:
    explicit Script(std::istream& in) : in_(in) {}

    // The next line that holds a command, not yet split; std::nullopt at the end.
    std::optional<ScriptLine> next();
    int lastLineNumber() const { return lineNumber_; }

private:
    std::istream& in_;
    int lineNumber_ = 0;
};

// Splits the line into blank-separated words and quoted texts; fails the line when a quote
// is left open or a backslash escapes anything but `"` and `\`.
std::vector<Token> tokenize(const ScriptLine&);

}  // namespace desktop::headless
