#pragma once

// The shell's notification record as the program declares it: 89 bytes, every field but the
// tip a 32-bit little-endian value at its offset, the tip 65 bytes of which at most 64 are in
// use (63 characters and a zero).

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "win16/Types.h"

namespace tray {

constexpr win16::DWORD NIM_ADD = 0;
constexpr win16::DWORD NIM_MODIFY = 1;
constexpr win16::DWORD NIM_DELETE = 2;

constexpr win16::DWORD NIF_MESSAGE = 1;
constexpr win16::DWORD NIF_ICON = 2;
constexpr win16::DWORD NIF_TIP = 4;

// The message the shell sends to the icon's window when the user acts on the icon.
constexpr win16::UINT kTrayCallbackMessage = win16::WM_USER + 100;

class NotifyIconData {
public:
    enum class Field : std::size_t {
        cbSize = 0,
        hWnd = 4,
        uID = 8,
        uFlags = 12,
        uCallbackMessage = 16,
        hIcon = 20,
    };
    static constexpr std::size_t kTipOffset = 24;
    static constexpr std::size_t kTipBytes = 65;
    static constexpr std::size_t kLongestTip = 63;
    static constexpr std::size_t kSize = kTipOffset + kTipBytes;

    win16::DWORD Get(Field field) const;
    void Set(Field field, win16::DWORD value);

    // The tip up to its first zero byte.
    std::string Tip() const;
    // Keeps the first 63 characters, followed by a zero.
    void SetTip(std::string_view tip);

    std::array<std::uint8_t, kSize>& Bytes() { return bytes_; }
    const std::array<std::uint8_t, kSize>& Bytes() const { return bytes_; }

private:
    std::array<std::uint8_t, kSize> bytes_{};
};

}  // namespace tray
