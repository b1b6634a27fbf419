#pragma once

// The modal parts of the desktop. Each runs Qt's own nested loop, in which posted calls and
// timers go on, so the host's pump keeps running while the user decides.

#include <string>
#include <vector>

#include "desktop/Desktop.h"

namespace desktop::qt {

// Held while a modal part waits for the user. A menu that the tray's host keeps is built
// afresh only while none waits, so that the program never sees a click in a modal loop that
// no user made.
class ModalScope {
public:
    ModalScope();
    ~ModalScope();
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;

    static bool running();
};

MessageAnswer runMessageBox(std::string_view text, std::string_view caption, MessageIcon icon,
                            MessageButtons buttons);

std::vector<std::string> runOpenFileDialog(const OpenFileRequest& request);

}  // namespace desktop::qt
