/*
 * Replaces fsync for the whole executable: while a SyncFault lives, a descriptor open on its path
 * gets its error, and others go on to the real system call.
 */
#include "SyncFaults.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

namespace hpgl::test {
namespace {

std::string failingPath;
int failingError = 0;

std::string PathOf(int descriptor) {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(descriptor), error)
        .string();
}

}  // namespace

SyncFault::SyncFault(const std::string& path, int error) {
    // The link under /proc holds a resolved absolute path, so the stored one is resolved too.
    failingPath = std::filesystem::weakly_canonical(path).string();
    failingError = error;
}

SyncFault::~SyncFault() {
    failingPath.clear();
}

}  // namespace hpgl::test

extern "C" int fsync(int descriptor) {
    using namespace hpgl::test;
    if (!failingPath.empty() && PathOf(descriptor) == failingPath) {
        errno = failingError;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_fsync, descriptor));
}
