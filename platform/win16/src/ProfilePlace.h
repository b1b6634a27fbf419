#pragma once

// Where the profile that the program names lies: a name without "/" in the Windows folder,
// spelled there in any case; a file in a folder that the user may not write, and that is not
// writable itself, in the per-user store.

#include <optional>
#include <string>

namespace win16::detail {

struct ProfilePlace {
    // The file whose text reads give; it may be missing.
    std::string read;
    // The file that a write replaces or creates, with `read`'s text as its start.
    std::string written;
    // The folder that a write makes first when it is missing, or empty.
    std::string folderToMake;
};

ProfilePlace placeOf(const std::string& file);

// The Windows folder's file of that name without regard to case: the name as it is spelled
// when that file exists, else the first other spelling in byte order, else the name itself.
std::string windowsFolderFile(const std::string& name);

// Where the per-user store keeps the file at `path` when the file's folder cannot be written
// by the user and the file is missing, read-only or no ordinary file; std::nullopt when writes
// stay at `path`.
std::optional<std::string> storePathOf(const std::string& path);

}  // namespace win16::detail
