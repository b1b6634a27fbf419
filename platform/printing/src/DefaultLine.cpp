/*
 * Rewrites the text of an lpoptions file so that one destination is its default. The text is taken
 * line by line; each line is parsed into views of its keyword and destination, then copied, given
 * another keyword or dropped. Only the keyword's own characters are replaced, so spacing, options
 * and trailing comments of a changed line survive.
 */
#include "DefaultLine.h"

#include <cctype>

#include "DestinationName.h"
#include "caseatoz/CaseAtoZ.h"

namespace printing {
namespace {

bool blank(char c) {
    // isspace is undefined for negative values, which a plain char can hold for bytes above 0x7f.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

bool fitsPart(std::string_view part) {
    if (part.empty()) {
        return false;
    }
    for (char c : part) {
        const auto byte = static_cast<unsigned char>(c);
        if (blank(c) || byte < 0x20 || byte == 0x7f || c == '#' || c == '\\') {
            return false;
        }
    }
    return true;
}

// One line as libcups reads it: the keyword after any blanks, then the destination, then
// whatever else, up to a comment.
struct Line {
    explicit Line(std::string_view text) {
        const std::string_view content = text.substr(0, text.find('#'));
        std::size_t at = 0;
        const auto skipBlanks = [&] {
            while (at < content.size() && blank(content[at])) {
                ++at;
            }
        };
        // Returns where the word starts and leaves `at` just past its end, so both substr calls
        // below must follow their own word() directly.
        const auto word = [&] {
            skipBlanks();
            const std::size_t from = at;
            while (at < content.size() && !blank(content[at])) {
                ++at;
            }
            return from;
        };
        keywordAt = word();
        keyword = content.substr(keywordAt, at - keywordAt);
        const std::size_t nameAt = word();
        destination = content.substr(nameAt, at - nameAt);
        // The line's newline is skipped as a blank too; otherwise each bare name would seem to
        // hold more.
        skipBlanks();
        holdsMore = at < content.size() || destination.find('/') != std::string_view::npos;
    }

    bool isDefault() const { return caseatoz::equal(keyword, "Default"); }
    bool isDest() const { return caseatoz::equal(keyword, "Dest"); }

    // `text` must be the line that was parsed, since keywordAt is an offset into it.
    std::string withKeyword(std::string_view text, std::string_view other) const {
        std::string changed(text.substr(0, keywordAt));
        changed += other;
        changed += text.substr(keywordAt + keyword.size());
        return changed;
    }

    std::size_t keywordAt = 0;
    std::string_view keyword;
    std::string_view destination;
    bool holdsMore = false;  // an instance or options
};

}  // namespace

bool fitsLpoptions(std::string_view name) {
    const DestinationName parts(name);
    return fitsPart(parts.printer) && (!parts.instance || fitsPart(*parts.instance));
}

// With the name "b", "Default a x=1" and "Dest b" become "Dest a x=1" and "Default b"; a bare
// "Default a" would vanish.
std::string withDefault(std::string_view lpoptions, std::string_view name) {
    std::string changed;
    bool placed = false;
    while (!lpoptions.empty()) {
        const std::size_t end = lpoptions.find('\n');
        const std::size_t length = end == std::string_view::npos ? lpoptions.size() : end + 1;
        const std::string_view text = lpoptions.substr(0, length);
        lpoptions.remove_prefix(length);
        const Line line(text);
        if (!line.isDefault() && !line.isDest()) {
            changed += text;
        } else if (!placed && sameDestination(line.destination, name)) {
            changed += line.withKeyword(text, "Default");
            placed = true;
        } else if (!line.isDefault()) {
            changed += text;
        } else if (line.holdsMore) {
            changed += line.withKeyword(text, "Dest");
        }
    }
    if (!placed) {
        // A last line without a newline would otherwise run into the added one.
        if (!changed.empty() && changed.back() != '\n') {
            changed += '\n';
        }
        changed += "Default ";
        changed += name;
        changed += '\n';
    }
    return changed;
}

}  // namespace printing
