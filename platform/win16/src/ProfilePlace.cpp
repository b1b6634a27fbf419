#include "ProfilePlace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "ProfileText.h"
#include "win16/Profile.h"

namespace win16::detail {
namespace {

namespace fs = std::filesystem;

// An unset variable and an empty one look the same to the callers, which then take their default.
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

// The user's configuration folder. A relative XDG_CONFIG_HOME is ignored, as the XDG base
// directory rules say: it would name a different folder from each working folder.
fs::path configFolder() {
    if (const fs::path config = environment("XDG_CONFIG_HOME"); config.is_absolute()) {
        return config;
    }
    return fs::path(environment("HOME")) / ".config";
}

// Follows symbolic links, so a link whose target is gone counts as missing.
bool present(const fs::path& path) {
    std::error_code ignored;
    return fs::exists(fs::status(path, ignored));
}

bool userMayWrite(const fs::path& path, int mode) {
    return ::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0;
}

// A folder that exists and that the permissions (or a read-only file system) keep the user
// out of; a missing folder is no reason to move a file elsewhere.
bool protectedFolder(const fs::path& folder) {
    if (userMayWrite(folder, W_OK | X_OK)) {
        return false;
    }
    // errno still comes from the faccessat() in userMayWrite(), so no other call may come between.
    // ENOENT, for a missing folder, gives false.
    return errno == EACCES || errno == EPERM || errno == EROFS;
}

}  // namespace

std::string windowsFolderFile(const std::string& name) {
    const fs::path folder(WindowsFolder());
    std::error_code error;
    // Looks at the link itself, so a dangling link still claims its name. An exact match also
    // spares the search through the folder.
    if (fs::exists(fs::symlink_status(folder / name, error))) {
        return (folder / name).string();
    }
    std::optional<std::string> spelling;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string found = entry->path().filename().string();
        // Directory entries come in no fixed order; taking the smallest spelling makes "A.INI" win
        // over "a.ini" each time.
        if (sameName(found, name) && (!spelling || found < *spelling)) {
            spelling = found;
        }
    }
    return (folder / spelling.value_or(name)).string();
}

std::optional<std::string> storePathOf(const std::string& path) {
    std::error_code error;
    const fs::path file = fs::absolute(path, error).lexically_normal();
    if (error || !file.has_filename() || !protectedFolder(file.parent_path())) {
        return std::nullopt;
    }
    // Only an ordinary file can be written where it lies; a folder in its place is no file.
    std::error_code ignored;
    if (fs::is_regular_file(fs::status(file, ignored)) && userMayWrite(file, W_OK)) {
        return std::nullopt;
    }
    return (configFolder() / "vantrel" / "VirtualStore" / file.parent_path().relative_path() /
            file.filename())
        .string();
}

ProfilePlace placeOf(const std::string& file) {
    if (file.find('/') == std::string::npos) {
        const std::string inWindowsFolder = windowsFolderFile(file);
        return {inWindowsFolder, inWindowsFolder, WindowsFolder()};
    }
    if (const std::optional<std::string> stored = storePathOf(file)) {
        // The original is read until the store has a copy; from then on the copy hides it.
        const std::string read = present(*stored) ? *stored : file;
        return {read, *stored, fs::path(*stored).parent_path().string()};
    }
    // No folder to make: a write to the program's own path does not create missing folders.
    return {file, file, {}};
}

}  // namespace win16::detail

namespace win16 {

std::string WindowsFolder() {
    if (std::string folder = detail::environment("VANTREL_WINDIR"); !folder.empty()) {
        return folder;
    }
    return (detail::configFolder() / "vantrel").string();
}

std::string ProfilePath(const char* file) {
    return detail::placeOf(file).written;
}

// Tells whether a stored copy is in use: nullopt both when writes stay at the path and when
// nothing has been stored yet.
std::optional<std::string> StoredCopy(const std::string& path) {
    std::optional<std::string> stored = detail::storePathOf(path);
    if (!stored || !detail::present(*stored)) {
        return std::nullopt;
    }
    return stored;
}

}  // namespace win16
