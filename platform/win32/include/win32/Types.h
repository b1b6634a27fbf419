#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>

namespace win32 {

using DWORD = std::uint32_t;

// A 32-bit routine: its arguments in declared order, each 32 bits (pointers as flat
// addresses), and its 32-bit result.
using Routine32 = std::function<DWORD(std::span<const DWORD> args)>;

// What the 32-bit side raises when it is handed something no 32-bit system would survive: a
// flat address that reaches no memory, a call to an address that holds no routine.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
};

// The 32-bit handle of a 16-bit window; 32-bit handles have a high half that is not zero.
constexpr DWORD Handle32Of(std::uint16_t window16) {
    return window16 == 0 ? 0 : (0x00010000u | window16);
}
// The 16-bit window of a handle that is either form (a 16-bit one zero-extended, or 32 bits).
constexpr std::uint16_t Handle16Of(DWORD window) {
    return static_cast<std::uint16_t>(window);
}

}  // namespace win32
