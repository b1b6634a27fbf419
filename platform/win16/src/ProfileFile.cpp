#include "ProfileFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <tuple>

#include "files/Replacement.h"

namespace win16::detail {

namespace {

namespace fs = std::filesystem;

// The path that a write replaces: a symbolic link's final target.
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

bool writeAllAt(int descriptor, std::string_view text) {
    off_t offset = 0;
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

// Over the file's own bytes, as careful editors write a file that a new one could not stand
// in for. A longer text takes its room first, so that a full disk or a size limit refuses it
// before the first byte changes.
bool rewriteInPlace(const std::string& path, const std::string& text) {
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    struct stat status {};
    bool done = ::fstat(descriptor, &status) == 0;
    const auto size = static_cast<off_t>(text.size());
    if (done && size > status.st_size && ::posix_fallocate(descriptor, 0, size) != 0) {
        // Whatever room was taken goes again.
        std::ignore = ::ftruncate(descriptor, status.st_size);
        done = false;
    }
    done = done && writeAllAt(descriptor, text) &&
           (size >= status.st_size || ::ftruncate(descriptor, size) == 0) &&
           ::fsync(descriptor) == 0;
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

FileText readProfileFile(const std::string& path) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (!fs::exists(status)) {
        return {FileState::Missing, {}};
    }
    if (!fs::is_regular_file(status)) {
        return {FileState::Unreadable, {}};
    }
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    if (!file && !file.eof()) {
        return {FileState::Unreadable, {}};
    }
    return {FileState::Read, text.str()};
}

bool writeProfileFile(const std::string& path, const std::string& text) {
    const std::string target = writtenPath(path);
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0) {
        if (!S_ISREG(old.st_mode) || ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
            return false;
        }
        if (!files::RenameKeepsIdentity(target)) {
            return rewriteInPlace(target, text);
        }
    }
    return replace(target, text);
}

}  // namespace win16::detail
