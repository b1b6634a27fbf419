#pragma once

// The modal parts of the desktop. Each runs Qt's own nested loop, in which posted calls and
// timers go on, so the host's pump keeps running while the user decides.

#include <string>
#include <vector>

#include "desktop/Desktop.h"

namespace desktop::qt {

MessageAnswer runMessageBox(std::string_view text, std::string_view caption, MessageIcon icon,
                            MessageButtons buttons);

std::vector<std::string> runOpenFileDialog(const OpenFileRequest& request);

}  // namespace desktop::qt
