#pragma once

// The modal parts of the desktop. Each runs Qt's own nested loop, in which posted calls and
// timers go on, so the host's pump keeps running while the user decides.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "desktop/Desktop.h"

namespace desktop::qt {

// `shown` is called once the window system shows the menu.
std::optional<std::size_t> runPopupMenu(Point at, MenuAlignment alignment,
                                        const std::vector<MenuEntry>& entries,
                                        const std::function<void()>& shown);

MessageAnswer runMessageBox(std::string_view text, std::string_view caption, MessageIcon icon,
                            MessageButtons buttons);

std::vector<std::string> runOpenFileDialog(const OpenFileRequest& request);

}  // namespace desktop::qt
