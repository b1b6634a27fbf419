/*
 * Holds an INI text as a list of lines and answers or edits by line index, so that lines it does
 * not touch come out byte for byte as they went in. The constructor splits the text, and text()
 * joins it again. Reads and edits first find the section's header and then, where needed, the key
 * between it and the next header. Nothing is cached: each search parses the lines anew, and an
 * index is good only until a line is inserted or erased.
 */
#include "ProfileText.h"

#include "caseatoz/CaseAtoZ.h"

namespace win16::detail {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// A header is a line whose first non-blank character is "["; its name runs to the first "]".
std::optional<std::string_view> headerName(std::string_view line) {
    line = trimmed(line);
    if (line.empty() || line.front() != '[') {
        return std::nullopt;
    }
    line.remove_prefix(1);
    return trimmed(line.substr(0, line.find(']')));
}

// A value in a matching pair of double or single quotes stands for the text between them.
std::string_view unquoted(std::string_view value) {
    // The size test keeps a lone quote from serving as both ends. One pair is taken off, so quotes
    // nested inside it remain.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// Both views point into the line they were parsed from and must not outlive it or a change to it.
struct Entry {
    std::string_view key;
    std::string_view value;
};

// A key line holds "=" after a key that is not empty; lines starting with ";" are comments.
std::optional<Entry> entryOf(std::string_view line) {
    // The first "=" divides the line, so "a = b=c" is key "a" with value "b=c". An empty value is
    // allowed; it still makes an entry.
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view key = trimmed(line.substr(0, equals));
    if (key.empty() || key.front() == ';') {
        return std::nullopt;
    }
    return Entry{key, trimmed(line.substr(equals + 1))};
}

}  // namespace

// The one comparison for section names, keys and profile file names, so all of them ignore case in
// the same way.
bool sameName(std::string_view a, std::string_view b) {
    return caseatoz::equal(a, b);
}

ProfileText::ProfileText(std::string_view text) {
    while (!text.empty()) {
        // "a=1\r\nb=2" becomes "a=1" with the end "\r\n" and "b=2" with an empty end. A line end
        // at the very end of the text adds no empty line after it.
        const std::size_t stop = text.find_first_of("\r\n");
        Line entry{std::string(text.substr(0, stop)), ""};
        if (stop == std::string_view::npos) {
            text = {};
        } else {
            // A "\r" directly before "\n" belongs to the same line end; taken apart, the pair
            // would give an extra empty line.
            const bool crlf =
                text[stop] == '\r' && stop + 1 < text.size() && text[stop + 1] == '\n';
            const std::size_t endLength = crlf ? 2 : 1;
            entry.end = std::string(text.substr(stop, endLength));
            text.remove_prefix(stop + endLength);
        }
        lines_.push_back(std::move(entry));
    }
}

std::optional<std::string> ProfileText::value(std::string_view section,
                                              std::string_view key) const {
    const auto header = findSection(section);
    if (!header) {
        return std::nullopt;
    }
    const auto line = findKey(*header, key);
    if (!line) {
        return std::nullopt;
    }
    // findKey() returns only lines that entryOf() accepts, so there is an entry to take the value
    // from. "key=" gives an empty string, which callers can tell from the nullopt of a missing
    // key.
    return std::string(unquoted(entryOf(lines_[*line].text)->value));
}

std::optional<std::vector<std::string>> ProfileText::keyNames(std::string_view section) const {
    const auto header = findSection(section);
    if (!header) {
        return std::nullopt;
    }
    std::vector<std::string> names;
    const std::size_t end = sectionEnd(*header);
    // A key that occurs twice is listed twice.
    for (std::size_t i = *header + 1; i < end; ++i) {
        if (auto entry = entryOf(lines_[i].text)) {
            names.emplace_back(entry->key);
        }
    }
    return names;
}

void ProfileText::setValue(std::string_view section, std::string_view key, std::string_view value) {
    const std::string line = std::string(key) + "=" + std::string(value);
    const auto header = findSection(section);
    if (!header) {
        // A blank line sets the new section apart, unless the text is empty or already ends in a
        // blank line. Adding k=v in section b to "[a]\nx=1" gives "[a]\nx=1\n\n[b]\nk=v\n".
        if (!lines_.empty() && !trimmed(lines_.back().text).empty()) {
            insertLine(lines_.size(), "");
        }
        insertLine(lines_.size(), "[" + std::string(section) + "]");
        insertLine(lines_.size(), line);
        return;
    }
    // Only the first line with that key changes, the same one that value() reads. The new text is
    // built in full before it is assigned, because the key is a view into the line being replaced.
    if (const auto existing = findKey(*header, key)) {
        // The key keeps its spelling in the file.
        lines_[*existing].text =
            std::string(entryOf(lines_[*existing].text)->key) + "=" + std::string(value);
        return;
    }
    // After the section's last line that is not blank, so that a blank line before the next
    // section stays where it is.
    std::size_t at = sectionEnd(*header);
    // Stops right below the header at the latest, so in a section of blank lines the key lands
    // directly under it.
    while (at > *header + 1 && trimmed(lines_[at - 1].text).empty()) {
        --at;
    }
    insertLine(at, line);
}

bool ProfileText::deleteKey(std::string_view section, std::string_view key) {
    const auto header = findSection(section);
    if (!header) {
        return false;
    }
    bool deleted = false;
    // The search starts over after each erase because the later indexes have moved. Every
    // duplicate in the section goes, or the next one would come to light as the key's value.
    while (const auto line = findKey(*header, key)) {
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*line));
        deleted = true;
    }
    return deleted;
}

bool ProfileText::deleteSection(std::string_view section) {
    bool deleted = false;
    // Takes out every section of that name, each from its header up to the next header or the end
    // of the text. At least the header goes in each round, so the loop ends.
    while (const auto header = findSection(section)) {
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*header),
                     lines_.begin() + static_cast<std::ptrdiff_t>(sectionEnd(*header)));
        deleted = true;
    }
    return deleted;
}

std::string ProfileText::text() const {
    std::string out;
    for (const Line& line : lines_) {
        out += line.text;
        out += line.end;
    }
    return out;
}

// Lines before the first header belong to no section and so are never found by a key search.
std::optional<std::size_t> ProfileText::findSection(std::string_view section) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (auto name = headerName(lines_[i].text); name && sameName(*name, section)) {
            return i;
        }
    }
    return std::nullopt;
}

std::size_t ProfileText::sectionEnd(std::size_t header) const {
    std::size_t i = header + 1;
    while (i < lines_.size() && !headerName(lines_[i].text)) {
        ++i;
    }
    return i;
}

std::optional<std::size_t> ProfileText::findKey(std::size_t header, std::string_view key) const {
    const std::size_t end = sectionEnd(header);
    // The search stays within the section, so a key of the same name further down is not mistaken
    // for this one.
    for (std::size_t i = header + 1; i < end; ++i) {
        if (auto entry = entryOf(lines_[i].text); entry && sameName(entry->key, key)) {
            return i;
        }
    }
    return std::nullopt;
}

void ProfileText::insertLine(std::size_t at, std::string text) {
    // Taken before anything is changed. Without the repair below, the new text would run on in the
    // same line as the old last one.
    const std::string end = newLineEnd();
    // The line before it gets an end of its own if it was the file's unended last line.
    if (at > 0 && lines_[at - 1].end.empty()) {
        lines_[at - 1].end = end;
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), Line{std::move(text), end});
}

// The file's own line end, taken from its first line; a new file gets the original platform's.
std::string ProfileText::newLineEnd() const {
    // In a file with mixed line ends the first line decides. A text that is a single line without
    // an end counts as new here.
    if (!lines_.empty() && !lines_.front().end.empty()) {
        return lines_.front().end;
    }
    return "\r\n";
}

}  // namespace win16::detail
