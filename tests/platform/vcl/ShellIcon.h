#pragma once

// A tray icon put up the way a 16-bit program reaches the shell by itself: Shell_NotifyIconA
// of shell32 called through KERNEL's generic thunks, with the notification record in far
// memory. A button-up on the icon raises OnClick at the cursor; the query before the session
// ends takes the icon out of the tray and lets the session end.

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

#include "vcl/Component.h"
#include "vcl/Messages.h"
#include "win16/Types.h"

namespace vcl::test {

class TShellIcon : public TComponent {
public:
    // Puts the icon of that resource with the tip into the tray.
    TShellIcon(TComponent* owner, std::string_view iconName, std::string_view tip);
    // Takes the icon out of the tray if it is still in.
    ~TShellIcon() override;
    std::string_view ClassName() const override { return "TShellIcon"; }

    std::function<void(std::int16_t x, std::int16_t y)> OnClick;
    win16::HWND Window() const { return window_; }

private:
    void Notify(win16::DWORD message);
    void WndProc(TMessage& message);

    win16::HWND window_ = 0;
    std::array<std::uint8_t, 88> record_{};
    win16::FarPtr recordAddress_ = 0;
    win16::FARPROC callProc32W_ = 0;
    win16::DWORD shellNotifyIcon_ = 0;
    bool inTray_ = false;
};

}  // namespace vcl::test
