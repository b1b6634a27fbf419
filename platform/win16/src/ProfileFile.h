#pragma once

#include <string>

namespace win16::detail {

enum class FileState { Missing, Read, Unreadable };

struct FileText {
    FileState state = FileState::Missing;
    std::string text;
};

// A profile's file held under an advisory lock (flock) that every reader and writer of a
// profile in this program takes: shared to read, exclusive for a read-change-write, which so
// never interleaves with another. The lock lies on the file itself; as a rename puts another
// file under the name, it is taken again until the file locked is the one the name holds.
// While the file is missing, an exclusive lock lies on its folder, which every writer that
// would create the file holds as well; a missing file is read without a lock, there being
// nothing to read.
class LockedProfile {
public:
    LockedProfile(const std::string& path, bool exclusive);
    LockedProfile(const LockedProfile&) = delete;
    LockedProfile& operator=(const LockedProfile&) = delete;
    ~LockedProfile();

    // False when an exclusive lock could not be had: the file or its folder cannot be opened.
    bool held() const { return held_; }
    // The whole text. Anything but an ordinary file (a folder, a device) is Unreadable.
    FileText read() const;

private:
    int descriptor_ = -1;
    FileState state_ = FileState::Missing;
    bool held_ = false;
};

// A profile's whole text, read under a shared lock.
FileText readProfileFile(const std::string& path);

// Puts the text into the file at `path` so that it keeps its owner, group, mode and hard
// links, and a symbolic link keeps pointing where it did (its target is what is written).
// Where a new file renamed over the old one keeps all of them, that is how, so that the file
// holds the old or the new text at every moment; elsewhere the file is rewritten in place,
// after the room for a longer text was taken. A missing file is created with the mode that
// the umask leaves of rw-rw-rw-. False when the file cannot be written; the old text is then
// whole. The caller holds the file's exclusive lock.
bool writeProfileFile(const std::string& path, const std::string& text);

// The path that a write replaces: a symbolic link's final target.
std::string writtenPath(const std::string& path);

}  // namespace win16::detail
