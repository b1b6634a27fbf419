#pragma once

// KERNEL's and USER's text routines with their 16-bit conventions.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "win16/Types.h"

namespace win16 {

// The length of a zero-ended text; 0 for a null pointer.
int lstrlen(const char* text);

// The arguments of wvsprintf as a 16-bit caller pushes them: a block of bytes, each argument
// little-endian at the next position. %d, %i, %u, %x, %X and %c take 2 bytes; with the "l"
// prefix (%ld, %lu, %lx, %lX) 4 bytes; %s takes a 4-byte far pointer to a zero-ended text.
class ArgumentBlock {
public:
    ArgumentBlock& word(std::uint16_t value);
    ArgumentBlock& integer(std::int16_t value);
    ArgumentBlock& dword(std::uint32_t value);
    ArgumentBlock& farPointer(FarPtr text);
    const void* data() const { return bytes_.data(); }
    std::size_t size() const { return bytes_.size(); }

private:
    std::vector<BYTE> bytes_;
};

// The real one's size limit of 1024 bytes: at most 1023 characters and a zero are written to
// `out`, which must hold that many. Flags "-", "0" and "#", a width and, for %s, a precision
// are understood; "%%" writes "%"; an unknown conversion writes its letter. Reading an argument
// past the caller's block is the caller's fault, as on the original platform. Returns the
// number of characters written before the zero.
int wvsprintf(char* out, const char* format, const void* args);

constexpr std::size_t WVSPRINTF_LIMIT = 1024;

}  // namespace win16
