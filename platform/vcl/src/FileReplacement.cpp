#include "vcl/FileReplacement.h"

#include <sys/stat.h>

#include <system_error>
#include <utility>

#include "vcl/Exceptions.h"

namespace vcl {
namespace {

constexpr int kAccessDenied = 5;

template <class Operation>
void Raising(Operation operation) {
    try {
        operation();
    } catch (const std::system_error& error) {
        throw EInOutError::FromErrno(error.code().value());
    }
}

bool IsReadOnly(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

FileReplacement::FileReplacement(std::string target, std::string temporary) try
    : target_(target), replacement_(std::move(target), std::move(temporary)) {
} catch (const std::system_error& error) {
    throw EInOutError::FromErrno(error.code().value());
}

void FileReplacement::Write(std::string_view bytes) {
    Raising([&] { replacement_.write(bytes); });
}

void FileReplacement::Commit() {
    if (IsReadOnly(target_)) {
        throw EInOutError(kAccessDenied);
    }
    Raising([&] { replacement_.commit(); });
}

}  // namespace vcl
