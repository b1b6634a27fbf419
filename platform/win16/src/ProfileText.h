#pragma once

// A profile's text as lines, each with its own line end, so that an edit keeps every other
// line and the file's line ends as they were.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace win16::detail {

class ProfileText {
public:
    explicit ProfileText(std::string_view text);

    // The first section of that name and, in it, the first key of that name.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    // The first section's key names in order; nullopt when there is no such section.
    std::optional<std::vector<std::string>> keyNames(std::string_view section) const;

    void setValue(std::string_view section, std::string_view key, std::string_view value);
    // Both return false when there was nothing to delete.
    bool deleteKey(std::string_view section, std::string_view key);
    bool deleteSection(std::string_view section);

    std::string text() const;

private:
    struct Line {
        std::string text;
        std::string end;  // "\r\n", "\n", a lone "\r", or "" for a last line without one
    };

    std::optional<std::size_t> findSection(std::string_view section) const;
    // One past the section's last line.
    std::size_t sectionEnd(std::size_t header) const;
    std::optional<std::size_t> findKey(std::size_t header, std::string_view key) const;
    void insertLine(std::size_t at, std::string text);
    std::string newLineEnd() const;

    std::vector<Line> lines_;
};

bool sameName(std::string_view a, std::string_view b);

}  // namespace win16::detail
