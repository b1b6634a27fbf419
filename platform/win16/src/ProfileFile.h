#pragma once

#include <optional>
#include <string>

namespace win16::detail {

enum class FileState { Missing, Read, Unreadable };

struct FileText {
    FileState state = FileState::Missing;
    std::string text;
};

// A profile's whole text. Anything but an ordinary file (a folder, a device) is Unreadable.
FileText readProfileFile(const std::string& path);

// Puts the text into the file at `path` so that it keeps its owner, group, mode and hard
// links, and a symbolic link keeps pointing where it did (its target is what is written).
// Where a new file renamed over the old one keeps all of them, that is how, so that the file
// holds the old or the new text at every moment; elsewhere the file is rewritten in place,
// after the room for a longer text was taken. A missing file is created with the mode that
// the umask leaves of rw-rw-rw-. False when the file cannot be written; the old text is then
// whole.
bool writeProfileFile(const std::string& path, const std::string& text);

}  // namespace win16::detail
