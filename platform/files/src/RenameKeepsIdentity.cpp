#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "files/Replacement.h"

namespace files {
namespace {

// CAP_CHOWN in the thread's effective set: the right to give a file any owner and group.
bool mayGiveAnyOwner() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct capabilities[2]{};
    if (::syscall(SYS_capget, &header, capabilities) != 0) {
        return false;
    }
    return (capabilities[CAP_TO_INDEX(CAP_CHOWN)].effective & CAP_TO_MASK(CAP_CHOWN)) != 0;
}

bool belongsToGroup(gid_t group) {
    if (group == ::getegid()) {
        return true;
    }
    const int count = ::getgroups(0, nullptr);
    if (count <= 0) {
        return false;
    }
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int got = ::getgroups(count, groups.data());
    return got > 0 &&
           std::find(groups.begin(), groups.begin() + got, group) != groups.begin() + got;
}

}  // namespace

bool RenameKeepsIdentity(const std::string& target) {
    // The effective identity decides, as it does for the rename itself.
    if (::faccessat(AT_FDCWD, FolderOf(target).c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        return false;
    }
    struct stat status {};
    if (::lstat(target.c_str(), &status) != 0) {
        return errno == ENOENT;
    }
    if (!S_ISREG(status.st_mode) || status.st_nlink != 1) {
        return false;
    }
    if (status.st_uid == ::geteuid() && belongsToGroup(status.st_gid)) {
        return true;
    }
    return mayGiveAnyOwner();
}

}  // namespace files
