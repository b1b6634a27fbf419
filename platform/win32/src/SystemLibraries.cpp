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

DWORD argument(std::span<const DWORD> args, std::size_t index) {
    if (index >= args.size()) {
        throw Error("a 32-bit routine was called with too few arguments");
    }
    return args[index];
}

}  // namespace

std::vector<Library> systemLibraries() {
    std::vector<Library> libraries;
    libraries.push_back({"kernel32", {{"GetLastError", getLastError}}, 0});
    libraries.push_back({"user32", {{"GetCapture", getCapture}}, 0});
    libraries.push_back({"shell32",
                         {{"Shell_NotifyIconA",
                           [](std::span<const DWORD> args) {
                               return Shell_NotifyIconA(argument(args, 0), argument(args, 1));
                           }},
                          {"Shell_NotifyIconW",
                           [](std::span<const DWORD> args) {
                               return Shell_NotifyIconW(argument(args, 0), argument(args, 1));
                           }}},
                         0});
    return libraries;
}

}  // namespace win32::detail
