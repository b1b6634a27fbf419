#pragma once

// A regular file without any write permission bit is refused as access denied, as deleting it
// would be, whoever runs the program: by a text file opened for output and by a replacement.

#include <sys/stat.h>

#include <string>

namespace vcl {

constexpr int kAccessDenied = 5;

inline bool IsReadOnlyFile(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace vcl
