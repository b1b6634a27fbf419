/*
 * Builds and recognises one form of hidden name, so the pattern for new temporaries and the test
 * that finds leftovers must change together.
 */
#include "TemporaryNames.h"

#include <algorithm>

namespace files::detail {
namespace {

constexpr std::string_view kMarker = ".new-";
// mkostemp needs the pattern to end in six Xs.
constexpr std::size_t kUniquePart = 6;

bool isLetterOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

std::string UniqueTemporaryPattern(const std::string& target) {
    const std::string::size_type slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    return folder + "." + name + std::string(kMarker) + std::string(kUniquePart, 'X');
}

bool IsTemporaryName(std::string_view entry, std::string_view targetName) {
    // For target "a.txt" this is 1 + 5 + 5 = 11, so a match has 17 characters.
    const std::size_t prefix = 1 + targetName.size() + kMarker.size();
    // The length check comes first: it keeps front() off an empty entry and substr() within range.
    if (entry.size() != prefix + kUniquePart || entry.front() != '.' ||
        entry.substr(1, targetName.size()) != targetName ||
        entry.substr(1 + targetName.size(), kMarker.size()) != kMarker) {
        return false;
    }
    const std::string_view unique = entry.substr(prefix);
    return std::all_of(unique.begin(), unique.end(), isLetterOrDigit);
}

}  // namespace files::detail
