#pragma once

// The desktop on a real screen through Qt 6 Widgets. The header keeps Qt out of its users.

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "desktop/Desktop.h"

namespace desktop::qt {

// No screen could be reached (no display named in the environment).
class DisplayUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How the desktop names the program to the window system, the tray and the session.
struct Identity {
    std::string program = "vantrel";  // what Qt and the window system call the program
    std::string displayName;          // as a user reads it, as in a tray; empty: `program`
    std::string desktopFile;          // the desktop entry's id, without ".desktop"; may be empty
};

class QtDesktop final : public Desktop {
public:
    // Starts Qt for the process unless a Qt application exists already. Throws
    // DisplayUnavailable rather than let Qt abort the process when the environment names no
    // display.
    explicit QtDesktop(Identity identity);
    explicit QtDesktop(std::string programName = "vantrel");
    ~QtDesktop() override;
    QtDesktop(const QtDesktop&) = delete;
    QtDesktop& operator=(const QtDesktop&) = delete;

    // One program per login: another start of the program (of the same desktop file) that runs
    // on this session bus, which was asked to show itself then. Asked once, before the program
    // starts; a start that runs answers the later ones through setReopenHandler.
    struct RunningElsewhere {
        std::string unanswered;  // why it did not show itself; empty when it did
    };
    std::optional<RunningElsewhere> runsElsewhere();

    std::chrono::milliseconds now() const override;
    CivilTime localTime() const override;

    std::optional<TimerId> startTimer(std::chrono::milliseconds interval,
                                      std::function<void()> tick) override;
    void stopTimer(TimerId) override;

    void setWakeHandler(std::function<void()> wake) override;
    void requestWake() override;
    void setEndSessionHandler(std::function<bool()> query) override;
    void setReopenHandler(std::function<void()> reopen) override;

    void run() override;
    void quit() override;
    void processPending() override;

    std::unique_ptr<Window> createWindow(const WindowSpec&, WindowEvents) override;
    std::unique_ptr<TrayIcon> addTrayIcon(const Image& picture, std::string_view tip,
                                          TrayEvents) override;

    void showTaskbarButton(std::string_view title, const Image& icon) override;
    void hideTaskbarButton() override;

    std::optional<std::size_t> popupMenu(Point at, MenuAlignment,
                                         const std::vector<MenuEntry>&) override;
    MessageAnswer messageBox(std::string_view text, std::string_view caption, MessageIcon,
                             MessageButtons) override;
    std::vector<std::string> openFiles(const OpenFileRequest&) override;

    Point cursorPosition() const override;
    Size screenSize() const override;

    // Written to standard error when VANTREL_TRACE is 1, else dropped.
    void record(std::string_view line) override;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace desktop::qt
