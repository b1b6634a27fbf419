// The script's commands outside modal questions.

#include <limits>
#include <utility>

#include "Calendar.h"
#include "HeadlessTrayIcon.h"
#include "HeadlessWindow.h"
#include "Scene.h"
#include "Script.h"
#include "TimerQueue.h"
#include "desktop/headless/HeadlessDesktop.h"

namespace desktop::headless {
namespace {

std::optional<MouseButton> buttonNamed(std::string_view word) {
    if (word == "left") {
        return MouseButton::Left;
    }
    if (word == "right") {
        return MouseButton::Right;
    }
    if (word == "middle") {
        return MouseButton::Middle;
    }
    return std::nullopt;
}

// A double click plays as four actions, with DoubleClick standing where the second Press would be.
// An unknown word gives std::nullopt, which the caller turns into a failed line.
std::optional<std::vector<TrayAction>> actionsNamed(std::string_view word) {
    using enum TrayAction;
    if (word == "click") {
        return std::vector{Press, Release};
    }
    if (word == "press") {
        return std::vector{Press};
    }
    if (word == "release") {
        return std::vector{Release};
    }
    if (word == "dblclick") {
        return std::vector{Press, Release, DoubleClick, Release};
    }
    return std::nullopt;
}

}  // namespace

// Runs one line to its end, handlers included. A line that starts with a quoted text has an empty
// command word and so fails as unknown.
void HeadlessDesktop::perform(const ScriptLine& line) {
    std::string_view command = line.command();
    if (command == "cursor") {
        moveCursor(line);
    } else if (command == "tray") {
        actOnTray(line);
    } else if (command == "click") {
        clickWindow(line);
    } else if (command == "close") {
        closeWindow(line);
    } else if (command == "wait") {
        wait(line);
    } else if (command == "date") {
        setDate(line);
    } else if (command == "endsession") {
        line.expectArguments(0);
        endSession();
    } else if (command == "reopen") {
        line.expectArguments(0);
        // The copy keeps the handler alive while it runs, even if it sets another in its place.
        // Without a handler the command does nothing.
        if (const auto reopen = reopen_) {
            reopen();
        }
    } else if (command == "quit") {
        line.expectArguments(0);
        quit();
    } else if (command == "menu") {
        // This word and the next two answer a modal question; one that gets here came while none
        // was waiting, so the line fails instead of being skipped.
        line.fail("no menu is open");
    } else if (command == "answer") {
        line.fail("no message box is open");
    } else if (command == "files") {
        line.fail("no file dialog is open");
    } else {
        line.fail("unknown command");
    }
}

void HeadlessDesktop::moveCursor(const ScriptLine& line) {
    line.expectArguments(2);
    Size screen = scene_->screen();
    // Both bounds are inclusive: on a screen 800 wide, x may run from 0 to 799.
    cursor_.x = static_cast<int>(line.integer(0, 0, screen.width - 1));
    cursor_.y = static_cast<int>(line.integer(1, 0, screen.height - 1));
}

void HeadlessDesktop::actOnTray(const ScriptLine& line) {
    std::string_view what = line.word(0);
    std::vector<TrayAction> actions;
    // A move names no button, so its handler gets Left as a filler.
    MouseButton button = MouseButton::Left;
    if (what == "move") {
        line.expectArguments(1);
        actions = {TrayAction::Move};
    } else {
        auto named = actionsNamed(what);
        if (!named) {
            line.fail("unknown tray action");
        }
        line.expectArguments(2);
        auto buttonWord = buttonNamed(line.word(1));
        if (!buttonWord) {
            line.fail("unknown mouse button");
        }
        actions = std::move(*named);
        button = *buttonWord;
    }
    // An empty tray at the start fails the line, but an icon that goes away between two actions
    // just ends the loop below.
    if (!scene_->newestTrayIcon()) {
        line.fail("no tray icon is there");
    }
    // Each action goes to the icon that is newest at that moment: a handler may take the
    // icon out of the tray and add it again.
    for (TrayAction action : actions) {
        HeadlessTrayIcon* icon = scene_->newestTrayIcon();
        if (!icon) {
            return;
        }
        // Copied, because the handler may destroy the icon, and its events with it, while it still
        // runs.
        auto mouse = icon->events().mouse;
        if (mouse) {
            mouse(button, action);
        }
    }
}

void HeadlessDesktop::clickWindow(const ScriptLine& line) {
    line.expectArguments(1);
    std::string_view target = line.word(0);
    // "Form1.Button1" splits at the first dot into window and control. Without a dot, substr takes
    // the whole word and the click goes to the window itself.
    std::size_t dot = target.find('.');
    HeadlessWindow* window = scene_->window(target.substr(0, dot));
    if (!window) {
        line.fail("no window has this name");
    }
    if (!window->visible()) {
        line.fail("the window is hidden");
    }
    if (dot == std::string_view::npos) {
        auto clicked = window->events().clickedOnWindow;
        if (clicked) {
            clicked();
        }
        return;
    }
    auto control = window->controlIndex(target.substr(dot + 1));
    if (!control) {
        line.fail("the window has no control of this name");
    }
    auto clicked = window->events().clicked;
    if (clicked) {
        clicked(*control);
    }
}

// Only asks: the window stays up unless its closeRequested handler does something about it.
void HeadlessDesktop::closeWindow(const ScriptLine& line) {
    line.expectArguments(1);
    HeadlessWindow* window = scene_->window(line.word(0));
    if (!window) {
        line.fail("no window has this name");
    }
    if (!window->visible()) {
        line.fail("the window is hidden");
    }
    auto closeRequested = window->events().closeRequested;
    if (closeRequested) {
        closeRequested();
    }
}

// Advances the virtual clock tick by tick. With now_ at 1000 and a timer that ticks every 100 from
// there, a wait of 250 runs its handler at 1100 and 1200 and leaves the clock at 1250.
void HeadlessDesktop::wait(const ScriptLine& line) {
    line.expectArguments(1);
    std::int64_t duration = line.integer(0, 0, std::numeric_limits<std::int32_t>::max());
    std::chrono::milliseconds until = now_ + std::chrono::milliseconds{duration};
    while (std::optional<TimerQueue::Tick> tick = timers_->takeDue(until)) {
        // Set before the handler runs, so that it sees the time of its own tick and not the start
        // of the wait.
        now_ = tick->at;
        if (tick->handler) {
            tick->handler();
        }
        serveWakes();
        // The loop ends at the tick that quit it; the rest of the wait never comes.
        if (quitRequested_) {
            return;
        }
    }
    now_ = until;
}

void HeadlessDesktop::setDate(const ScriptLine& line) {
    if (line.argumentCount() < 1 || line.argumentCount() > 2) {
        line.fail("wrong number of arguments");
    }
    auto date = parseCivilTime(line.word(0), line.argumentCount() == 2 ? line.word(1) : "");
    if (!date) {
        line.fail("not a date of the form YYYY-MM-DD [HH:MM:SS]");
    }
    date_ = *date;
    // The clock reading is kept beside the date, so that the time passed since then can be told.
    dateSetAt_ = now_;
}

// Without a handler the answer is yes. The answer only goes to the transcript; even a yes does not
// stop the loop here.
void HeadlessDesktop::endSession() {
    auto query = endSessionQuery_;
    bool mayEnd = query ? query() : true;
    scene_->write(mayEnd ? "endsession -> yes" : "endsession -> no");
}

}  // namespace desktop::headless
