#pragma once

#include <cstdint>

namespace app {

// Timer1's interval for a timing held in tenths of a second: the product with 100 is taken in
// 16 bits and read as unsigned, so 656 gives 64 ms and -1 gives 65436 ms, as the program has
// always behaved. An interval of 0 leaves the timer without ticks.
constexpr std::uint16_t timerInterval(std::int16_t tenths) {
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(tenths) * 100u);
}

}  // namespace app
