/*
 * Loops over write() until no bytes are left, and works out how far a buffer lies from the page
 * offset it will be written to.
 */
#include "files/Writing.h"

#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace files {

void WriteAll(int descriptor, std::string_view bytes, std::string_view name) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            throw std::system_error(written < 0 ? errno : ENOSPC, std::generic_category(),
                                    "cannot write " + std::string(name));
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

std::uint64_t AlignmentShift(std::uintptr_t address, std::uint64_t position) {
    // The unsigned subtraction wraps, and 4096 divides 2^64, so a position below the address still
    // works: address 5000 and position 100 give 3292.
    return (position - address) % kPageSize;
}

bool LiesWellToWrite(std::uintptr_t address, std::uint64_t position) {
    const std::uint64_t ahead = AlignmentShift(address, position);
    return ahead == 0 || ahead >= kCloseAhead;
}

}  // namespace files
