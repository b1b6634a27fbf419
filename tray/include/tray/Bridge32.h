#pragma once

// The 32-bit call bridge: a 32-bit routine is declared once with Bind32 (its name, its library
// and one parameter letter per argument) and then called through Invoke32 with its arguments
// followed by the binding number. The bridge stands on KERNEL's generic thunks.
//
// Parameter letters: "i" a 32-bit value passed on as it is, "p" a far pointer that reaches the
// routine as a flat address, "w" a 16-bit window handle that reaches it as the window's 32-bit
// handle. At most 32 letters.

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>

#include "win16/Types.h"

namespace tray {

using win16::DWORD;

// One entry of the binding table, as it lies in the table's global block.
struct ProcBinding {
    DWORD module = 0;         // the 32-bit library, loaded for this entry alone
    DWORD routine = 0;        // flat address of the 32-bit routine
    DWORD pointerMask = 0;    // bit 0 stands for the last argument
    DWORD windowMask = 0;     // same bit order as the pointer mask
    DWORD argumentCount = 0;  // 0 to 32
};

constexpr std::size_t kProcBindingBytes = 20;
constexpr std::size_t kMaxParameterLetters = 32;

// The index of the new binding, or -(number of letters + 1) when the routine cannot be
// declared; a failure also leaves BindFailed set for the rest of the run.
std::int32_t Bind32(const char* name, const char* library, const char* letters);

// Set by the first failed declaration of the run and never cleared.
bool BindFailed();

namespace detail {

// The caller's arguments, the binding number and two free places after it, which the call
// fills in so that the whole frame becomes CallProc32W's argument list.
DWORD Invoke32Frame(std::span<DWORD> frame);

template <class T>
concept Argument32 = std::integral<T> && sizeof(T) <= sizeof(DWORD);

}  // namespace detail

// The one generic entry for every declared routine: the routine's arguments in declared order
// (far pointers, values, 16-bit window handles), then the binding number. A caller holds it as
// a routine pointer of its own routine's type, such as
//   DWORD (*notify)(DWORD message, win16::FarPtr record, std::int32_t binding) = Invoke32;
// A call through a failed declaration asks the user whether to go on; "No" ends the program
// with exit code 1, "Yes" makes the call return 0.
template <detail::Argument32... Args>
requires(sizeof...(Args) >= 1 && sizeof...(Args) <= kMaxParameterLetters + 1) DWORD
    Invoke32(Args... args) {
    std::array<DWORD, sizeof...(Args) + 2> frame{static_cast<DWORD>(args)...};
    return detail::Invoke32Frame(frame);
}

// Runs once at start, before the first window: puts the bridge's exit routine into the
// runtime's exit chain.
void StartBridge();

// The exit routine: hands the exit chain back to the procedure it displaced, releases every
// declared routine's library, the last declared first, and frees the binding table.
void ExitBridge();

}  // namespace tray
