#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TemporaryNames.h"
#include "files/Replacement.h"

namespace files {
namespace {

// A replacement holds a lock on its temporary while it runs, so one that can be locked was
// left by a replacement that is gone. Only an ordinary file of this user with no other name
// is taken, and only while the name still holds the file that was locked.
void removeIfLeft(int folder, const char* name) {
    const int descriptor =
        ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        return;
    }
    struct stat held {};
    struct stat named {};
    if (::fstat(descriptor, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid() &&
        held.st_nlink == 1 && ::flock(descriptor, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino) {
        ::unlinkat(folder, name, 0);
    }
    ::close(descriptor);
}

}  // namespace

void RemoveLeftTemporaries(const std::string& target) {
    const std::string::size_type slash = target.rfind('/');
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    DIR* const folder = ::opendir(FolderOf(target).c_str());
    if (folder == nullptr) {
        return;
    }
    while (const dirent* entry = ::readdir(folder)) {
        if (detail::IsTemporaryName(entry->d_name, name)) {
            removeIfLeft(::dirfd(folder), entry->d_name);
        }
    }
    ::closedir(folder);
}

}  // namespace files
