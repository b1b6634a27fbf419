/*
 * Hands the bytes to write(2) until none remain, so empty input returns without touching the
 * descriptor.
 */
#include "files/WriteAll.h"

#include <unistd.h>

#include <cerrno>
#include <string>

namespace files {

void WriteAll(int descriptor, std::string_view bytes, std::string_view name) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            throw WriteError(written < 0 ? errno : ENOSPC, std::generic_category(),
                             "cannot write " + std::string(name));
        }
        // If 3 of 10 bytes were taken, the next pass offers the remaining 7.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace files
