#pragma once

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/Desktop.h"

namespace desktop::headless {

class HeadlessWindow;
class HeadlessTrayIcon;

// What the headless screen shows, shared by the desktop with its windows and tray icons.
// Windows and icons hold it weakly: one that outlives the desktop goes on without a screen.
class Scene {
public:
    Scene(std::ostream& transcript, Size screen) : transcript_(transcript), screen_(screen) {}

    void write(std::string_view line) { transcript_ << line << '\n' << std::flush; }
    Size screen() const { return screen_; }

    void add(HeadlessWindow* window) { windows_.push_back(window); }
    void remove(HeadlessWindow* window) { std::erase(windows_, window); }
    // The newest window of that name.
    HeadlessWindow* window(std::string_view name) const;

    void add(HeadlessTrayIcon* icon) { trayIcons_.push_back(icon); }
    void remove(HeadlessTrayIcon* icon) { std::erase(trayIcons_, icon); }
    // The program's icon: the newest one still in the tray.
    HeadlessTrayIcon* newestTrayIcon() const {
        return trayIcons_.empty() ? nullptr : trayIcons_.back();
    }
    const std::vector<HeadlessTrayIcon*>& trayIcons() const { return trayIcons_; }

    void showTaskbarButton(std::string_view title);
    void hideTaskbarButton();
    const std::optional<std::string>& taskbarButton() const { return taskbarButton_; }

private:
    std::ostream& transcript_;
    Size screen_;
    std::vector<HeadlessWindow*> windows_;
    std::vector<HeadlessTrayIcon*> trayIcons_;
    std::optional<std::string> taskbarButton_;  // its title while shown
};

}  // namespace desktop::headless
