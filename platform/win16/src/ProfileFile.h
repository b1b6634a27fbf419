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

// Writes the text to a new file in the same folder and renames it over `path`, which keeps its
// permissions (a new file gets those that the umask leaves of rw-rw-rw-). A symbolic link
// keeps pointing where it did: its target is what is replaced. False when anything fails;
// the old file is then as it was.
bool replaceProfileFile(const std::string& path, const std::string& text);

}  // namespace win16::detail
