#pragma once

#include <cstdint>

namespace files {

// The kernel copies into a file's pages several times slower when the place in the file lies a
// little ahead, less than kCloseAhead bytes within a page, of where the bytes lie in memory
// (the same holds for reads, the other way round).
constexpr std::uint64_t kPageSize = 4096;
constexpr std::uint64_t kCloseAhead = 128;

// By how much to move bytes that are to be written at `position` from `address` so that they
// lie as the file's page does, between 0 and 4095 bytes further on.
constexpr std::uint64_t AlignmentShift(std::uintptr_t address, std::uint64_t position) {
    return (position - address) % kPageSize;
}

// Whether bytes at `address` may be written at `position` as they lie.
constexpr bool LiesWellToWrite(std::uintptr_t address, std::uint64_t position) {
    const std::uint64_t ahead = AlignmentShift(address, position);
    return ahead == 0 || ahead >= kCloseAhead;
}

}  // namespace files
