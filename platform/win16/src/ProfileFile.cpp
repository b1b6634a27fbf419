#include "ProfileFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <tuple>

#include "files/Replacement.h"

namespace win16::detail {

namespace {

namespace fs = std::filesystem;

int openForLock(const std::string& path) {
    return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

// A file system without locks leaves the file unlocked, as it leaves every other program.
void lock(int descriptor, int operation) {
    while (::flock(descriptor, operation) != 0 && errno == EINTR) {
    }
}

bool namesFile(const std::string& path, int descriptor) {
    struct stat named {};
    struct stat held {};
    return ::stat(path.c_str(), &named) == 0 && ::fstat(descriptor, &held) == 0 &&
           named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

bool writeAllAt(int descriptor, std::string_view text, off_t offset) {
    while (!text.empty()) {
        const ssize_t written = ::pwrite(descriptor, text.data(), text.size(), offset);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
        offset += written;
    }
    return true;
}

bool withinSizeLimit(off_t size) {
    struct rlimit limit {};
    return ::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
           static_cast<rlim_t>(size) <= limit.rlim_cur;
}

// Room for a longer text, taken before the first byte changes, so that a full disk, a quota
// or a size limit refuses it while the old text is whole. The file keeps its size meanwhile;
// where the file system cannot reserve room, blanks after the old text take it, which leave
// every setting as it was.
bool reserveRoom(int descriptor, off_t oldSize, off_t size) {
    if (!withinSizeLimit(size)) {
        return false;
    }
    if (::fallocate(descriptor, FALLOC_FL_KEEP_SIZE, 0, size) == 0) {
        return true;
    }
    if (errno != EOPNOTSUPP && errno != ENOSYS) {
        return false;
    }
    if (writeAllAt(descriptor, std::string(static_cast<std::size_t>(size - oldSize), ' '),
                   oldSize)) {
        return true;
    }
    std::ignore = ::ftruncate(descriptor, oldSize);
    return false;
}

// Over the file's own bytes, as careful editors write a file that a new one could not stand
// in for. A shorter text is followed by blanks up to the old end until the file is cut, so
// that a kill before the cut leaves the new settings and nothing of the old ones.
bool rewriteInPlace(const std::string& path, const std::string& text) {
    files::RemoveLeftTemporaries(path);
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    struct stat status {};
    const auto size = static_cast<off_t>(text.size());
    bool done = ::fstat(descriptor, &status) == 0 &&
                (size <= status.st_size || reserveRoom(descriptor, status.st_size, size));
    if (done) {
        std::string padded = text;
        padded.resize(std::max(text.size(), static_cast<std::size_t>(status.st_size)), ' ');
        done = writeAllAt(descriptor, padded, 0) &&
               (size >= status.st_size || ::ftruncate(descriptor, size) == 0) &&
               ::fsync(descriptor) == 0;
    }
    done = ::close(descriptor) == 0 && done;
    return done;
}

bool replace(const std::string& path, const std::string& text) {
    try {
        files::Replacement replacement(path);
        replacement.write(text);
        replacement.commit();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

}  // namespace

LockedProfile::LockedProfile(const std::string& path, bool exclusive) {
    for (;;) {
        const int file = openForLock(path);
        if (file < 0) {
            if (errno != ENOENT) {
                state_ = FileState::Unreadable;
                return;
            }
            if (!exclusive) {
                return;
            }
            const int folder =
                ::open(files::FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (folder < 0) {
                return;
            }
            lock(folder, LOCK_EX);
            struct stat status {};
            if (::stat(path.c_str(), &status) != 0 && errno == ENOENT) {
                descriptor_ = folder;
                held_ = true;
                return;
            }
            ::close(folder);
            continue;
        }
        struct stat status {};
        if (::fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
            ::close(file);
            state_ = FileState::Unreadable;
            return;
        }
        lock(file, exclusive ? LOCK_EX : LOCK_SH);
        if (namesFile(path, file)) {
            descriptor_ = file;
            state_ = FileState::Read;
            held_ = true;
            return;
        }
        ::close(file);
    }
}

LockedProfile::~LockedProfile() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

FileText LockedProfile::read() const {
    if (state_ != FileState::Read) {
        return {state_, {}};
    }
    std::string text;
    char buffer[8192];
    off_t offset = 0;
    for (;;) {
        const ssize_t got = ::pread(descriptor_, buffer, sizeof buffer, offset);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return {FileState::Unreadable, {}};
        }
        if (got == 0) {
            return {FileState::Read, text};
        }
        text.append(buffer, static_cast<std::size_t>(got));
        offset += got;
    }
}

FileText readProfileFile(const std::string& path) {
    return LockedProfile(path, false).read();
}

std::string writtenPath(const std::string& path) {
    std::error_code error;
    if (fs::is_symlink(fs::symlink_status(path, error))) {
        const fs::path target = fs::weakly_canonical(path, error);
        if (!error) {
            return target.string();
        }
    }
    return path;
}

bool writeProfileFile(const std::string& path, const std::string& text) {
    struct stat old {};
    if (::stat(path.c_str(), &old) == 0) {
        if (!S_ISREG(old.st_mode) || ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
            return false;
        }
        if (!files::RenameKeepsIdentity(path)) {
            return rewriteInPlace(path, text);
        }
    }
    return replace(path, text);
}

}  // namespace win16::detail
