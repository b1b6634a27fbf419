/*
 * Keeps the process's one connection to the 16-bit side and turns flat addresses into pointers
 * through it. Until resolveFlat is connected, a look-up throws just as it does for an address that
 * holds no memory.
 */
#include <sstream>

#include "SixteenBitSideState.h"
#include "win32/SixteenBitSide.h"

namespace win32 {

namespace detail {

SixteenBitSide& sixteenBitSide() {
    static SixteenBitSide side;
    return side;
}

}  // namespace detail

void ConnectSixteenBitSide(SixteenBitSide side) {
    detail::sixteenBitSide() = std::move(side);
}

std::uint8_t* ResolveFlat(DWORD flat, std::size_t bytes) {
    const auto& resolve = detail::sixteenBitSide().resolveFlat;
    std::uint8_t* memory = resolve ? resolve(flat, bytes) : nullptr;
    if (memory == nullptr) {
        std::ostringstream message;
        message << "flat address 0x" << std::hex << flat << std::dec << " does not hold " << bytes
                << " bytes";
        throw Error(message.str());
    }
    return memory;
}

}  // namespace win32
