#pragma once

// A deterministic desktop without a screen, for tests and for the simulator. Virtual time
// passes only when the script says `wait`; modal questions take their answers from the
// script's next line; every visible effect is written to a transcript, one line each.
//
// Script: one command a line; blank lines and lines whose first non-blank character is `#`
// are skipped. A quoted text "..." may hold blanks; inside it `\"` stands for `"` and `\\`
// for `\` (any other backslash is an error).
//   cursor X Y                        move the cursor; a point off the screen is an error
//   tray click|press|release|dblclick left|right|middle
//   tray move                         mouse actions on the newest tray icon; a click is a
//                                     press and a release, a double-click what a shell
//                                     reports: press, release, double-click, release
//   click FORM.CONTROL | click FORM   a click on a shown window's control or client area
//   close FORM                        the close box of a shown window
//   wait MS                           virtual time passes, every timer tick on the way fires;
//                                     a tick that quits the loop ends the wait there
//   date YYYY-MM-DD [HH:MM:SS]        sets the local date (and time, else midnight)
//   endsession                        the system asks whether the session may end; with no
//                                     handler set, it may
//   reopen                            another start of the program asks it to show itself
//   quit                              ends run(), as does the end of the script
// Answers, which must come next while a modal question is open, and only then:
//   menu "CAPTION" | menu N | menu dismiss      N counts every entry from 0, separators too
//   answer ok|cancel|yes|no|retry|abort|ignore  one of the box's buttons
//   files "PATH"... | files cancel              the paths come back as written
//
// Transcript lines:
//   > LINE                                     each script line as it is taken
//   window NAME show X,Y WxH "CAPTION"         outer frame; a borderless window has no frame
//   window NAME hide
//   window NAME move X,Y                       a shown window moved by the program
//   text NAME.CONTROL "TEXT"                   a shown window's control changed its text;
//                                              changes while hidden are not written
//   taskbar show "TITLE" | taskbar hide
//   menu at X,Y right: ENTRY | ENTRY ...       `left:` when left-aligned; an entry is
//                                              "CAPTION", [x] "CAPTION" when checked, or -
//   messagebox ICON BUTTONS "TEXT" caption "CAPTION"
//       ICON: none, stop, question, exclamation, information
//       BUTTONS: ok, okcancel, yesno, yesnocancel, retrycancel, abortretryignore
//   dialog open "TITLE" dir "DIR" filter "DESC|PATTERN|DESC|PATTERN"
//   endsession -> yes|no
//   and every line handed to record(), as it is.
// Tray icons themselves are not written.
//
// An auto-sized label is 8 pixels wide per character of its text; an empty one keeps the
// width of its design. A ScreenCentre window is centred when it is created.
// The wake handler runs, while a wake is pending, before each script line is taken (also
// inside modal loops) and after every timer tick; processPending() runs it once.

#include <chrono>
#include <cstddef>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/Desktop.h"

namespace desktop::headless {

struct Options {
    Size screen{1024, 768};
    // Timers that may run at once; std::nullopt sets no limit, 0 refuses every timer.
    std::optional<std::size_t> timerLimit = std::nullopt;
    // The local date and time at virtual time 0.
    CivilTime start{2026, 1, 5, 9, 0, 0};
};

// What tests can see without a script.
struct WindowView {
    bool visible = false;
    Rect frame;                             // outer position and size
    std::vector<std::string> controlTexts;  // in the order of WindowSpec::controls
    std::vector<Rect> controlBounds;
};

struct TrayIconView {
    std::string picture;  // the picture's name
    std::string tip;
};

struct TimerView {
    TimerId id = 0;
    std::chrono::milliseconds interval{0};
    std::chrono::milliseconds due{0};  // virtual time of the next tick
};

class Scene;
class Script;
class TimerQueue;
struct ScriptLine;

class HeadlessDesktop final : public Desktop {
public:
    HeadlessDesktop(std::istream& script, std::ostream& transcript, Options = {});
    // Keeps its script and transcript itself; transcript() reads the transcript back.
    explicit HeadlessDesktop(std::string script, Options = {});
    ~HeadlessDesktop() override;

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

    void record(std::string_view line) override;

    // For tests. transcript() needs the desktop that keeps its own transcript.
    std::string transcript() const;
    std::optional<WindowView> window(std::string_view name) const;  // the newest of that name
    std::vector<TrayIconView> trayIcons() const;                    // oldest first
    std::optional<std::string> taskbarButton() const;               // its title while shown
    std::vector<TimerView> timers() const;                          // in the order started

private:
    HeadlessDesktop(std::unique_ptr<std::istringstream> script,
                    std::unique_ptr<std::ostringstream> transcript, Options);

    std::optional<ScriptLine> takeLine();
    ScriptLine awaitAnswer(std::string_view question);
    void perform(const ScriptLine&);
    void moveCursor(const ScriptLine&);
    void actOnTray(const ScriptLine&);
    void clickWindow(const ScriptLine&);
    void closeWindow(const ScriptLine&);
    void wait(const ScriptLine&);
    void setDate(const ScriptLine&);
    void endSession();
    void serveWakes();

    std::unique_ptr<std::istringstream> ownedScript_;
    std::unique_ptr<std::ostringstream> ownedTranscript_;
    std::shared_ptr<Scene> scene_;
    std::unique_ptr<Script> script_;
    std::unique_ptr<TimerQueue> timers_;
    std::chrono::milliseconds now_{0};
    CivilTime date_;
    std::chrono::milliseconds dateSetAt_{0};
    Point cursor_;
    std::function<void()> wake_;
    bool wakePending_ = false;
    std::function<bool()> endSessionQuery_;
    std::function<void()> reopen_;
    bool quitRequested_ = false;
};

}  // namespace desktop::headless
