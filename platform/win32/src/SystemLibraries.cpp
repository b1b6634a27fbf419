/*
 * Supplies the built-in libraries and adapts their routines to the common Routine32 form. The
 * adapters unpack the argument span, and the answers come from the registry, the 16-bit connection
 * or the tray code.
 */
#include "Registry.h"
#include "SixteenBitSideState.h"
#include "win32/Shell.h"

namespace win32::detail {

namespace {

DWORD getLastError(std::span<const DWORD>) {
    return registry().lastError;
}

DWORD getCapture(std::span<const DWORD>) {
    const auto& capture = sixteenBitSide().captureWindow;
    return capture ? Handle32Of(capture()) : 0;
}

// Throws on a missing argument; surplus ones go unnoticed.
DWORD argument(std::span<const DWORD> args, std::size_t index) {
    if (index >= args.size()) {
        throw Error("a 32-bit routine was called with too few arguments");
    }
    return args[index];
}

template <DWORD (*routine)(DWORD, DWORD)>
DWORD withTwoArguments(std::span<const DWORD> args) {
    return routine(argument(args, 0), argument(args, 1));
}

}  // namespace

// The order fixes the module handles: kernel32 is 0x10000000, user32 0x10010000 and shell32
// 0x10020000.
std::vector<Library> systemLibraries() {
    return {
        {"kernel32", {{"GetLastError", getLastError}}, 0, true},
        {"user32", {{"GetCapture", getCapture}}, 0, true},
        {"shell32",
         {{"Shell_NotifyIconA", withTwoArguments<Shell_NotifyIconA>},
          {"Shell_NotifyIconW", withTwoArguments<Shell_NotifyIconW>}},
         0,
         true},
    };
}

}  // namespace win32::detail
