#pragma once

// Pieces of the program's designs that the desktop tests of every back end build on.

#include <cstddef>
#include <cstdint>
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

// A picture of one colour with a frame of another colour one pixel wide, so that a test
// sees where its edges are drawn.
inline Image framedPicture(int width, int height, std::uint32_t fill, std::uint32_t frame) {
    Image picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.assign(static_cast<std::size_t>(width * height), fill);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (x == 0 || y == 0 || x == width - 1 || y == height - 1) {
                picture.pixels[static_cast<std::size_t>(y * width + x)] = frame;
            }
        }
    }
    return picture;
}

constexpr std::uint32_t kAboutPanel = 0xFFFFFFFF;
constexpr std::uint32_t kLogoFill = 0xFF2040C0;
constexpr std::uint32_t kLogoFrame = 0xFFE02020;
constexpr std::uint32_t kIconFill = 0xFFF0D000;
constexpr std::uint32_t kIconFrame = 0xFF008000;

// The main window's design: a borderless About window in the middle of the screen, with a
// framed white panel under a logo, an icon and eight labels.
inline WindowSpec aboutWindow() {
    WindowSpec spec;
    spec.name = "Form1";
    spec.text = "Form1";
    spec.frame = WindowFrame::Borderless;
    spec.placement = WindowPlacement::ScreenCentre;
    spec.size = {378, 199};
    ControlSpec panel = control("Panel1", ControlKind::Panel, {0, 0, 378, 199});
    panel.background = kAboutPanel;
    panel.border = Border::Single;
    panel.borderWidth = 3;
    ControlSpec logo = control("Image1", ControlKind::Image, {8, 8, 93, 64});
    logo.picture = framedPicture(93, 64, kLogoFill, kLogoFrame);
    logo.picture.name = "LOGO";
    ControlSpec icon = control("Image2", ControlKind::Image, {320, 8, 32, 32});
    icon.picture = framedPicture(32, 32, kIconFill, kIconFrame);
    icon.picture.name = "MAINICON";
    spec.controls = {
        panel,
        logo,
        control("Label1", ControlKind::Label, {112, 8, 187, 16}, "Vantrel + HPGL fixer"),
        icon,
        control("Label2", ControlKind::Label, {112, 32, 167, 16}, "Made by Vantrel & Co."),
        control("Label3", ControlKind::Label, {112, 48, 81, 16}, "Version 2.00"),
        control("Label4", ControlKind::Label, {8, 80, 353, 16},
                "This program is free. It is worth exactly"),
        control("Label5", ControlKind::Label, {8, 96, 293, 16}, "what you paid for it."),
        control("Label6", ControlKind::Label, {8, 120, 326, 16},
                "Tried on Windows 95 only: it uses the tray."),
        control("Label7", ControlKind::Label, {8, 152, 354, 16},
                "Problems or praise are welcome at the"),
        control("Label8", ControlKind::Label, {8, 168, 351, 16},
                "project's issue tracker; no fix is promised."),
    };
    return spec;
}

// The HPGL files window's design: a dialog at its position with two buttons, an edit box, a
// label and an auto-sized label, and room outside them all.
inline WindowSpec hpglFilesWindow() {
    WindowSpec spec;
    spec.name = "Form2";
    spec.text = "Fix HPGL files";
    spec.frame = WindowFrame::Dialog;
    spec.placement = WindowPlacement::AtPosition;
    spec.position = {200, 200};
    spec.size = {400, 180};
    ControlSpec select =
        control("SelectBtn", ControlKind::Button, {32, 96, 145, 33}, "Select Files");
    select.tabOrder = 0;
    ControlSpec process =
        control("ProcessBtn", ControlKind::Button, {216, 96, 145, 33}, "Process Files");
    process.tabOrder = 1;
    ControlSpec file = control("ProcessFile", ControlKind::Edit, {216, 32, 145, 24});
    file.tabOrder = 2;
    ControlSpec done = control("Label2", ControlKind::Label, {80, 56, 4, 16});
    done.autoSize = true;
    spec.controls = {select, process, file,
                     control("Label1", ControlKind::Label, {56, 32, 101, 16}, "Processing file "),
                     done};
    return spec;
}

// The controls of the HPGL files window, by their place in its design.
constexpr std::size_t kSelectButton = 0;
constexpr std::size_t kProcessButton = 1;
constexpr std::size_t kFileField = 2;
constexpr std::size_t kFileLabel = 3;
constexpr std::size_t kDoneLabel = 4;

// The tray menu with three printers before the blank last item.
inline std::vector<MenuEntry> trayMenu() {
    return {item("Close"),     item("Shift Icon"), separator(), item("About"),
            separator(),       item("Fix HPGL"),   separator(), item("LaserJet 4"),
            item("R&D", true), item("Plotter"),    item("")};
}

}  // namespace desktop::samples
