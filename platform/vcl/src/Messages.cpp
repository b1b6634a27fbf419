#include "vcl/Messages.h"

#include <algorithm>
#include <set>
#include <utility>

#include "Dispatch.h"
#include "win16/Windows.h"

namespace vcl {
namespace detail {
namespace {

std::vector<win16::HWND>& windows() {
    static std::vector<win16::HWND> registered;
    return registered;
}

}  // namespace

void RegisterWindow(win16::HWND window) {
    windows().push_back(window);
}

void UnregisterWindow(win16::HWND window) {
    auto& registered = windows();
    registered.erase(std::remove(registered.begin(), registered.end(), window), registered.end());
}

std::vector<win16::HWND> RegisteredWindows() {
    return windows();
}

}  // namespace detail

win16::HWND AllocateHWnd(TWndMethod method) {
    const win16::HWND window = win16::CreateWindow(
        [method = std::move(method)](win16::HWND, win16::UINT message, win16::WPARAM wParam,
                                     win16::LPARAM lParam) -> win16::LRESULT {
            // The method may destroy this window and with it this procedure, so it runs on a
            // copy and the answer lives on the stack.
            TWndMethod handler = method;
            TMessage record{message, wParam, lParam, 0};
            detail::GuardEvent([&] { handler(record); });
            return record.Result;
        });
    detail::RegisterWindow(window);
    return window;
}

void DeallocateHWnd(win16::HWND window) {
    // The method hears WM_DESTROY too, and may answer it by deallocating once more.
    static std::set<win16::HWND> going;
    if (!going.insert(window).second) {
        return;
    }
    detail::UnregisterWindow(window);
    win16::DestroyWindow(window);
    going.erase(window);
}

}  // namespace vcl
