#pragma once

// Pieces of the program's designs that the desktop tests of every back end build on.

#include <string>
#include <utility>
#include <vector>

#include "desktop/Desktop.h"

namespace desktop::samples {

inline ControlSpec control(std::string name, ControlKind kind, Rect bounds, std::string text = {}) {
    ControlSpec spec;
    spec.name = std::move(name);
    spec.kind = kind;
    spec.bounds = bounds;
    spec.text = std::move(text);
    return spec;
}

inline MenuEntry item(std::string caption, bool checked = false) {
    return {std::move(caption), checked, false};
}

inline MenuEntry separator() {
    return {"", false, true};
}

// The tray menu with three printers before the blank last item.
inline std::vector<MenuEntry> trayMenu() {
    return {item("Close"),     item("Shift Icon"), separator(), item("About"),
            separator(),       item("Fix HPGL"),   separator(), item("LaserJet 4"),
            item("R&D", true), item("Plotter"),    item("")};
}

}  // namespace desktop::samples
