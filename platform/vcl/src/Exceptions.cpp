/*
 * Builds the messages and codes of the I/O and design errors. An errno value is first mapped to
 * one of a few I/O error codes, each with a fixed text, and keeps its own number when none fits.
 */
#include "vcl/Exceptions.h"

#include <cerrno>

namespace vcl {
namespace {

std::string inOutMessage(int errorCode) {
    switch (errorCode) {
        case 2:
            return "File not found";
        case 3:
            return "Invalid filename";
        case 4:
            return "Too many open files";
        case 5:
            return "File access denied";
        case 15:
            return "Invalid drive";
        case 101:
            return "Disk full";
        default:
            return "I/O error " + std::to_string(errorCode);
    }
}

// 0 for an error that has no kind of its own.
int kindOf(int error) {
    // Several system errors share one code: a directory in place of a file, a read-only file
    // system and a busy file all count as access denied.
    switch (error) {
        case ENOENT:
            return 2;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
        case EINVAL:
            return 3;
        case EMFILE:
        case ENFILE:
            return 4;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case ETXTBSY:
        case EBUSY:
            return 5;
        case ENODEV:
        case ENXIO:
            return 15;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return 101;
        default:
            return 0;
    }
}

}  // namespace

EInOutError::EInOutError(int errorCode)
    : Exception(inOutMessage(errorCode)), errorCode_(errorCode) {}

EInOutError::EInOutError(int errorCode, const std::string& message)
    : Exception(message), errorCode_(errorCode) {}

EInOutError EInOutError::FromErrno(int error) {
    const int kind = kindOf(error);
    if (kind != 0) {
        return EInOutError(kind);
    }
    // The text is passed in because errno values overlap with the codes above: on Linux EIO is 5,
    // which inOutMessage would call "File access denied".
    return EInOutError(error, "I/O error " + std::to_string(error));
}

EDesignError::EDesignError(int line, const std::string& problem)
    : Exception("Design line " + std::to_string(line) + ": " + problem), line_(line) {}

}  // namespace vcl
