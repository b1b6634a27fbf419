#pragma once

// The icons in the shell's tray, by window and id.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "desktop/Desktop.h"
#include "win32/Types.h"

namespace win32::detail {

struct TrayEntry {
    bool hasCallback = false;
    DWORD callbackMessage = 0;
    DWORD icon = 0;
    std::string tip;
    std::unique_ptr<desktop::TrayIcon> shown;
};

using TrayKey = std::pair<std::uint16_t, DWORD>;

std::map<TrayKey, TrayEntry>& trayIcons();

}  // namespace win32::detail
