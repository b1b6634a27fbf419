#include "files/Replacement.h"

#include "files/WriteAll.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/random.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "TemporaryNames.h"

namespace files {
namespace {

// A caller that makes another system call before raising has to save errno first and pass it as
// error.
[[noreturn]] void raise(const std::string& what, int error = errno) {
    throw std::system_error(error, std::generic_category(), what);
}

mode_t newFileMode() {
    // The mask can be read only by setting it, so it is put back at once; a mask of 022 gives
    // 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The pattern's six Xs replaced by letters and digits drawn at random.
std::string fillPattern(const std::string& pattern) {
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char random[6] = {};
    if (::getrandom(random, sizeof random, 0) != sizeof random) {
        raise("cannot draw a temporary name");
    }
    std::string name = pattern;
    for (std::size_t i = 0; i < sizeof random; ++i) {
        // sizeof kLetters counts the closing null, so the divisor is 62; a random byte of 63 picks
        // index 1, the letter b.
        name[name.size() - sizeof random + i] = kLetters[random[i] % (sizeof kLetters - 1)];
    }
    return name;
}

bool namesFile(const std::string& name, int descriptor) {
    struct stat named {};
    struct stat held {};
    return ::lstat(name.c_str(), &named) == 0 && ::fstat(descriptor, &held) == 0 &&
           named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

// The temporary is locked for as long as it is in use, which tells a later replacement that
// it is no leftover. One that a cleaner took away before the lock was held is made anew.
int createUniqueHeld(std::string& temporary) {
    const std::string pattern = temporary;
    for (;;) {
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        const int descriptor = ::mkostemp(name.data(), O_CLOEXEC);
        if (descriptor < 0) {
            raise("cannot create a temporary file beside it");
        }
        temporary.assign(name.data());
        // Where the file system has no locks, no cleaner can take the file either.
        const bool locked = ::flock(descriptor, LOCK_EX | LOCK_NB) == 0;
        if ((locked || errno != EWOULDBLOCK) && namesFile(temporary, descriptor)) {
            return descriptor;
        }
        ::close(descriptor);
    }
}

int createExclusively(const std::string& temporary) {
    if (::unlink(temporary.c_str()) != 0 && errno != ENOENT) {
        raise("cannot remove " + temporary);
    }
    // O_EXCL makes this fail if the name was taken again after the unlink, instead of opening what
    // lies there.
    const int descriptor =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        raise("cannot create " + temporary);
    }
    return descriptor;
}

}  // namespace

Replacement::Replacement(std::string target)
    : target_(std::move(target)), temporary_(detail::UniqueTemporaryPattern(target_)) {
    RemoveLeftTemporaries(target_);
    descriptor_ = createUniqueHeld(temporary_);
}

Replacement::Replacement(std::string target, std::string temporary)
    : target_(std::move(target)), temporary_(std::move(temporary)) {
    descriptor_ = createExclusively(temporary_);
}

// The temporary goes while its lock is still held.
Replacement::~Replacement() {
    if (!committed_) {
        ::unlink(temporary_.c_str());
    }
    closeDescriptor();
}

void Replacement::write(std::string_view bytes) {
    WriteAll(descriptor_, bytes, temporary_);
}

void Replacement::commit() {
    keepOwnerAndMode();
    if (::fsync(descriptor_) != 0) {
        raise("cannot sync " + temporary_);
    }
    // Closed only once renamed, so that the lock on the temporary holds until then; after a
    // sync that succeeded, closing has nothing left to report.
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        raise("cannot rename " + temporary_ + " to " + target_);
    }
    committed_ = true;
    closeDescriptor();
    SyncFolder(FolderOf(target_));
}

// The owner goes first: changing it clears the set-user-ID and set-group-ID bits. Another
// user's file keeps its group at least where this user belongs to it.
void Replacement::keepOwnerAndMode() {
    struct stat old {};
    if (::stat(target_.c_str(), &old) != 0) {
        if (errno != ENOENT) {
            raise("cannot read the status of " + target_);
        }
        if (::fchmod(descriptor_, newFileMode()) != 0) {
            raise("cannot set the mode of " + temporary_);
        }
        return;
    }
    if (::fchown(descriptor_, old.st_uid, old.st_gid) != 0) {
        if (errno != EPERM) {
            raise("cannot set the owner of " + temporary_);
        }
        // A uid of -1 leaves the owner alone; a second EPERM is accepted, and the file keeps the
        // group it was created with.
        if (::fchown(descriptor_, static_cast<uid_t>(-1), old.st_gid) != 0 && errno != EPERM) {
            raise("cannot set the group of " + temporary_);
        }
    }
    if (::fchmod(descriptor_, old.st_mode & 07777) != 0) {
        raise("cannot set the mode of " + temporary_);
    }
}

void Replacement::closeDescriptor() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
        descriptor_ = -1;
    }
}

void LinkReplacing(const std::string& file, const std::string& name) {
    // A rename onto a name of the same file does nothing and leaves the new link behind.
    struct stat original {};
    struct stat named {};
    if (::stat(file.c_str(), &original) == 0 && ::lstat(name.c_str(), &named) == 0 &&
        original.st_dev == named.st_dev && original.st_ino == named.st_ino) {
        return;
    }
    const std::string pattern = detail::UniqueTemporaryPattern(name);
    std::string link = fillPattern(pattern);
    while (::link(file.c_str(), link.c_str()) != 0) {
        if (errno != EEXIST) {
            raise("cannot link " + file + " to " + name);
        }
        link = fillPattern(pattern);
    }
    if (::rename(link.c_str(), name.c_str()) != 0) {
        const int error = errno;
        ::unlink(link.c_str());
        raise("cannot rename " + link + " to " + name, error);
    }
}

void SyncFolder(const std::string& folder) {
    const std::string path = folder.empty() ? "." : folder;
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        raise("cannot open the folder " + path);
    }
    // Some file systems have nothing to make durable in a folder and say so with EINVAL.
    const bool synced = ::fsync(descriptor) == 0 || errno == EINVAL;
    const int error = errno;
    ::close(descriptor);
    if (!synced) {
        raise("cannot sync the folder " + path, error);
    }
}

std::string FolderOf(const std::string& path) {
    const std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace files
