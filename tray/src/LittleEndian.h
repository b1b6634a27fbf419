/*
 * Moves numbers byte by byte, so the address needs no alignment and the host's byte order does not
 * matter: 0x12345678 is stored as 78 56 34 12.
 */
#pragma once

// 32-bit values in 16-bit memory, lowest byte first.

#include <cstdint>

namespace tray::detail {

inline std::uint32_t ReadLittleEndian32(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
           (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

inline void WriteLittleEndian32(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

}  // namespace tray::detail
