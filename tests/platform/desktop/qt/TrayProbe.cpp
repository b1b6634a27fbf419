// Runs the Qt desktop through what the program does at start and at the end, without a test
// framework, so that a test can check that it says nothing on standard error (where Qt puts
// its warnings) and ends with status 0, on a display with or without a tray. With "--stay" it
// says on standard output when it has asked for its icon, and runs until it is ended.

#include <chrono>
#include <cstdio>
#include <string_view>

#include "desktop/qt/QtDesktop.h"

int main(int argc, char** argv) {
    const bool stay = argc > 1 && std::string_view(argv[1]) == "--stay";
    desktop::qt::QtDesktop desktop("vantrel-tray-probe");
    desktop::Image icon;
    icon.width = 32;
    icon.height = 32;
    icon.pixels.assign(32 * 32, 0xFFF0D000);

    // The tray icon goes in without a picture first and gets it right after.
    auto tray = desktop.addTrayIcon({}, "", {});
    tray->update(icon, "Change printer");

    desktop::WindowSpec spec;
    spec.name = "Form1";
    spec.frame = desktop::WindowFrame::Borderless;
    spec.placement = desktop::WindowPlacement::ScreenCentre;
    spec.size = {378, 199};
    auto window = desktop.createWindow(spec, {});
    window->show();
    desktop.showTaskbarButton("Vantrel", icon);

    if (stay) {
        std::puts("icon asked for");
        std::fflush(stdout);
    } else {
        desktop.startTimer(std::chrono::milliseconds(300), [&] { desktop.quit(); });
    }
    desktop.run();
    desktop.hideTaskbarButton();
    tray.reset();
    return 0;
}
