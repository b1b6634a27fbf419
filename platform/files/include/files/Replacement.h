#pragma once

// A new content for a file, written to a temporary file beside it and put in its place by one
// rename, so that the file's name holds the old content or the whole new one at every moment,
// whenever the process is killed or the disk fails.
//
// The temporary file is always created anew and exclusively, writable by its owner alone:
// whatever lay under its name before (a stale temporary file, a hard link to another file, a
// symbolic link) is removed, never written through. When the replacement is not committed,
// the temporary file goes again; one that a killed process left under a hidden name is taken
// away by the next replacement of the same file, while a running one keeps its own. A committed
// file takes the mode bits, owner and group of the file it replaces, as far as the process may set
// them, and is on the disk, folder entry included, before commit() returns.
//
// Every failed step throws std::system_error with the system's error number.

#include <sys/types.h>

#include <string>
#include <string_view>

namespace files {

class Replacement {
public:
    // A temporary file under a name of its own beside `target`, hidden and unique, locked
    // (flock) until the replacement ends. The temporaries that killed replacements of
    // `target` left go first.
    explicit Replacement(std::string target);
    // A temporary file under the given name, which must lie in `target`'s folder.
    Replacement(std::string target, std::string temporary);
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;
    ~Replacement();

    const std::string& target() const { return target_; }
    const std::string& temporary() const { return temporary_; }
    // Open for writing until commit(); the caller may write to it directly.
    int descriptor() const { return descriptor_; }

    // Writes all of `bytes`.
    void write(std::string_view bytes);
    // Syncs the temporary file, gives it the target's mode, owner and group, renames it over
    // the target and syncs the folder. A target that does not exist is created with the mode
    // of a new file.
    void commit();

private:
    void keepOwnerAndMode();
    void closeDescriptor();

    std::string target_;
    std::string temporary_;
    int descriptor_ = -1;
    bool committed_ = false;
};

// Whether a file renamed over `target` can keep everything by which other names and users know
// it: `target` is an ordinary file with no other hard link (or missing), the process may give
// a new file its owner and group, and may write its folder. Where it cannot, a careful writer
// rewrites the file in place instead.
bool RenameKeepsIdentity(const std::string& target);

// Gives `file` the further name `name` on the same file system, replacing whatever had that
// name in one rename, so that `name` holds its old content or `file`'s at every moment. The
// new name is durable once its folder is synced. Where the file system has no hard links, the
// error is EPERM, EMLINK or ENOTSUP.
void LinkReplacing(const std::string& file, const std::string& name);

// Removes the hidden temporaries that replacements of `target` left when they were killed:
// the files of this user under that form of name that no running replacement holds. Whatever
// cannot be removed stays, silently.
void RemoveLeftTemporaries(const std::string& target);

// Makes the folder's entries durable, such as a file just renamed into it; an empty folder is
// the current one.
void SyncFolder(const std::string& folder);

// The folder part of a path as the system sees it: "." for a bare name.
std::string FolderOf(const std::string& path);

}  // namespace files
