/*
 * Carries calls from 16-bit code into the 32-bit side through four thunk routines. kernelExports
 * pairs their names with far addresses, which addressOf makes on first use and keeps in
 * kernelThunkState. Each routine checks its argument count, translates far pointers where it takes
 * them, and passes the call to win32; loading and calling connect the two sides first.
 */
#include <array>
#include <string>
#include <vector>

#include "Connection.h"
#include "Modules16.h"
#include "win16/Error.h"
#include "win16/GlobalMemory.h"
#include "win32/Libraries.h"

namespace win16 {

namespace {

// The values index the addresses in KernelThunkState, which needs a slot for each.
enum class Thunk { CallProc32W, LoadLibraryEx32W, GetProcAddress32W, FreeLibrary32W };

constexpr DWORD MaxCallProcArguments = 32;

void expectArguments(std::span<const DWORD> args, std::size_t expected, const char* thunk) {
    if (args.size() != expected) {
        throw Error(std::string(thunk) + " takes " + std::to_string(expected) + " arguments, not " +
                    std::to_string(args.size()));
    }
}

DWORD loadLibraryEx32W(std::span<const DWORD> args) {
    // The file and flags arguments must be passed but have no effect.
    expectArguments(args, 3, "LoadLibraryEx32W");
    detail::connectWin32();
    return win32::LoadLibrary32(ReadFarString(args[0]));
}

DWORD getProcAddress32W(std::span<const DWORD> args) {
    expectArguments(args, 2, "GetProcAddress32W");
    return win32::GetProcAddress32(args[0], ReadFarString(args[1]));
}

DWORD freeLibrary32W(std::span<const DWORD> args) {
    expectArguments(args, 1, "FreeLibrary32W");
    return win32::FreeLibrary32(args[0]) ? 1 : 0;
}

// (a1, ..., aN, routine, mask, N): bit 0 of the mask stands for aN.
DWORD callProc32W(std::span<const DWORD> args) {
    if (args.size() < 3) {
        throw Error("CallProc32W takes at least 3 arguments");
    }
    // The three control values are read from the end, because the number of arguments before them
    // varies.
    const DWORD argumentCount = args[args.size() - 1];
    const DWORD mask = args[args.size() - 2];
    const DWORD routine = args[args.size() - 3];
    // The limit of 32 also keeps the shift below within the 32-bit mask, and the equality keeps
    // the copy within args.
    if (argumentCount > MaxCallProcArguments || argumentCount != args.size() - 3) {
        throw Error("CallProc32W was given " + std::to_string(args.size() - 3) +
                    " arguments but told of " + std::to_string(argumentCount));
    }
    detail::connectWin32();
    std::vector<DWORD> flat(args.begin(), args.begin() + argumentCount);
    for (DWORD i = 0; i < argumentCount; ++i) {
        // With three arguments and mask 4, i = 0 gives bit 2, so only a1 is translated.
        const DWORD bit = argumentCount - 1 - i;
        // A null pointer stays 0, as flatAddressOf throws for a selector that names no data
        // segment.
        if ((mask >> bit) & 1u && flat[i] != 0) {
            flat[i] = detail::flatAddressOf(flat[i]);
        }
    }
    return win32::CallProc32(routine, flat);
}

FARPROC addressOf(Thunk thunk, DWORD (*routine)(std::span<const DWORD>)) {
    FARPROC& address = detail::kernelThunkState().addresses[static_cast<std::size_t>(thunk)];
    // Made once and then reused, so a thunk keeps one address across calls of kernelExports.
    if (address == 0) {
        address = MakeProcInstance(routine);
    }
    return address;
}

}  // namespace

namespace detail {

KernelThunkState& kernelThunkState() {
    static KernelThunkState thunks;
    return thunks;
}

std::vector<std::pair<std::string, FARPROC>> kernelExports() {
    if (!kernelThunkState().available) {
        return {};
    }
    return {
        {"CALLPROC32W", addressOf(Thunk::CallProc32W, callProc32W)},
        {"LOADLIBRARYEX32W", addressOf(Thunk::LoadLibraryEx32W, loadLibraryEx32W)},
        {"GETPROCADDRESS32W", addressOf(Thunk::GetProcAddress32W, getProcAddress32W)},
        {"FREELIBRARY32W", addressOf(Thunk::FreeLibrary32W, freeLibrary32W)},
    };
}

}  // namespace detail

// Takes effect at the next kernelExports call; addresses already made are kept.
void SetKernelThunks(KernelThunks thunks) {
    detail::kernelThunkState().available = thunks == KernelThunks::Present;
}

}  // namespace win16
