/*
 * Turns calls of the contract tests into script text for the headless desktop, and its transcript
 * text back into values. Actions go through perform(), which runs the desktop at once; answers go
 * through queue() alone and lie unread until the modal call that follows. The last menu, box or
 * dialog is found by lastLine() and taken apart by a LineReader. Waiting moves only the desktop's
 * virtual clock, so eventually() and run() measure their limits with desktop_.now().
 */
#include "HeadlessDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "desktop/Quote.h"

namespace desktop::contract {
namespace {

// Both are virtual: eventually() lets kStep pass between two checks and gives up once kPatience
// has gone by on the desktop's clock.
constexpr std::chrono::milliseconds kStep{10};
constexpr std::chrono::milliseconds kPatience{10000};

const char* buttonWord(MouseButton button) {
    switch (button) {
        case MouseButton::Left:
            return "left";
        case MouseButton::Right:
            return "right";
        case MouseButton::Middle:
            return "middle";
    }
    return "left";
}

const char* answerWord(MessageAnswer answer) {
    switch (answer) {
        case MessageAnswer::Ok:
            return "ok";
        case MessageAnswer::Cancel:
            return "cancel";
        case MessageAnswer::Yes:
            return "yes";
        case MessageAnswer::No:
            return "no";
        case MessageAnswer::Retry:
            return "retry";
        case MessageAnswer::Abort:
            return "abort";
        case MessageAnswer::Ignore:
            return "ignore";
    }
    return "ok";
}

// Reads a transcript line as the headless desktop writes it: words, and texts in double
// quotes with `"` and `\` escaped.
class LineReader {
public:
    explicit LineReader(std::string line) : line_(std::move(line)) {}

    // Callers loop on this, so a read that fails must still bring at_ to the end or the loop would
    // not finish.
    bool atEnd() const { return at_ >= line_.size(); }

    // Moves past the literal only when it stands at the current place. A failed take changes
    // nothing, so callers can try one form after another.
    bool take(std::string_view literal) {
        if (line_.compare(at_, literal.size(), literal) != 0) {
            return false;
        }
        at_ += literal.size();
        return true;
    }

    // Stops before the space and leaves it unread; the caller takes it as part of the next
    // literal.
    std::string word() {
        // Without a further space find gives npos, which min cuts down to the end of the line.
        const std::size_t end = std::min(line_.find(' ', at_), line_.size());
        std::string text = line_.substr(at_, end - at_);
        at_ = end;
        return text;
    }

    std::string quoted() {
        std::string text;
        if (!take("\"")) {
            ADD_FAILURE() << "no quoted text at " << at_ << " in: " << line_;
            // Skipping the rest ends the loop in lastMenu(), which would otherwise try the same
            // place forever.
            at_ = line_.size();
            return text;
        }
        while (at_ < line_.size() && line_[at_] != '"') {
            // A backslash is dropped and the character after it taken as it is, so an escaped
            // quote does not end the text: `A\"B` reads as `A"B`.
            if (line_[at_] == '\\' && at_ + 1 < line_.size()) {
                ++at_;
            }
            text += line_[at_++];
        }
        ++at_;
        return text;
    }

private:
    std::string line_;
    std::size_t at_ = 0;
};

// Looks up a transcript word. An unknown one fails the test but gives nullopt, so the caller can
// go on with a default.
template <typename Value>
std::optional<Value> named(const std::map<std::string, Value>& names, const std::string& word) {
    const auto found = names.find(word);
    if (found == names.end()) {
        ADD_FAILURE() << "unknown word in the transcript: " << word;
        return std::nullopt;
    }
    return found->second;
}

}  // namespace

// The streams are declared before desktop_, so they are already built when its constructor
// receives them.
HeadlessDriver::HeadlessDriver() : desktop_(script_, transcript_) {}

void HeadlessDriver::queue(const std::string& line) {
    // The desktop read the script to its end last time; what is added now comes next.
    script_.clear();
    // Writing appends at the end while reading goes on from where it stopped, so one stream serves
    // the whole test.
    script_ << line << '\n';
}

void HeadlessDriver::perform(const std::string& line) {
    queue(line);
    desktop_.run();
}

void HeadlessDriver::click(const WindowSpec& window, std::optional<std::size_t> control) {
    // A control is addressed by name, not by index: control "ok" of window "main" gives "click
    // main.ok", and nullopt gives "click main".
    perform("click " + window.name + (control ? "." + window.controls.at(*control).name : ""));
}

void HeadlessDriver::pressCloseBox(const WindowSpec& window) {
    perform("close " + window.name);
}

void HeadlessDriver::moveCursor(Point to) {
    perform("cursor " + std::to_string(to.x) + " " + std::to_string(to.y));
}

void HeadlessDriver::onTrayIcon(TrayGesture gesture, MouseButton button) {
    const std::string which = buttonWord(button);
    switch (gesture) {
        case TrayGesture::Press:
            perform("tray press " + which);
            break;
        case TrayGesture::Release:
            perform("tray release " + which);
            break;
        case TrayGesture::DoubleClick:
            perform("tray dblclick " + which);
            break;
        case TrayGesture::Move:
            perform("tray move");
            break;
    }
}

void HeadlessDriver::answerMenu(std::optional<std::size_t> entry) {
    // The index is passed on as it is, counted from 0 with separators included.
    queue(entry ? "menu " + std::to_string(*entry) : "menu dismiss");
}

void HeadlessDriver::answerBox(MessageAnswer answer) {
    queue(std::string("answer ") + answerWord(answer));
}

void HeadlessDriver::answerFiles(const std::vector<std::string>& paths) {
    std::string line = "files";
    for (const std::string& path : paths) {
        line += " " + quote(path);
    }
    // An empty choice needs its own word, since it means cancelled.
    queue(paths.empty() ? "files cancel" : line);
}

std::optional<Rect> HeadlessDriver::frameOf(const std::string& window) const {
    const auto view = desktop_.window(window);
    // A window that exists but is hidden counts as not shown, so its frame is withheld.
    if (!view || !view->visible) {
        return std::nullopt;
    }
    return view->frame;
}

std::string HeadlessDriver::controlText(const WindowSpec& window, std::size_t control) const {
    const auto view = desktop_.window(window.name);
    return view ? view->controlTexts.at(control) : "";
}

std::vector<std::string> HeadlessDriver::trayTips() const {
    std::vector<std::string> tips;
    for (const headless::TrayIconView& icon : desktop_.trayIcons()) {
        tips.push_back(icon.tip);
    }
    // Sorting frees the tests from the order in which the icons were added.
    std::sort(tips.begin(), tips.end());
    return tips;
}

std::optional<std::string> HeadlessDriver::taskbarButton() const {
    return desktop_.taskbarButton();
}

std::optional<std::string> HeadlessDriver::lastLine(const std::string& prefix) const {
    // Reads the whole transcript from its start each time and keeps the latest match. For "menu at
    // 700,300 right: ..." and the prefix "menu at " it gives "700,300 right: ...".
    std::istringstream lines(transcript_.str());
    std::optional<std::string> found;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with(prefix)) {
            found = line.substr(prefix.size());
        }
    }
    return found;
}

// menu at X,Y right: "CAPTION" | [x] "CAPTION" | - ...
std::optional<ShownMenu> HeadlessDriver::lastMenu() const {
    const auto line = lastLine("menu at ");
    if (!line) {
        return std::nullopt;
    }
    LineReader reader(*line);
    const std::string place = reader.word();
    const auto comma = place.find(',');
    // From "700,300" the comma at index 3 splits off x = 700 and top = 300.
    const int x = std::stoi(place.substr(0, comma));
    ShownMenu menu;
    menu.top = std::stoi(place.substr(comma + 1));
    // The transcript names just the edge that stands at the point, so the other stays nullopt.
    if (reader.take(" right:")) {
        menu.right = x;
    } else if (reader.take(" left:")) {
        menu.left = x;
    }
    while (!reader.atEnd()) {
        // The longer literal must be tried first: a single space would also match the start of " |
        // " and leave the bar unread. The first entry has only the space before it.
        if (!reader.take(" | ")) {
            reader.take(" ");
        }
        MenuEntry entry;
        // A separator is a bare dash, whereas a caption starts with a quote, so a caption "-" is
        // not mistaken for one.
        if (reader.take("-")) {
            entry.separator = true;
        } else {
            // The result of take() is the check mark itself, and the caption then follows
            // directly.
            entry.checked = reader.take("[x] ");
            entry.caption = reader.quoted();
        }
        menu.entries.push_back(entry);
    }
    return menu;
}

// messagebox ICON BUTTONS "TEXT" caption "CAPTION"
std::optional<ShownBox> HeadlessDriver::lastBox() const {
    static const std::map<std::string, MessageIcon> icons{
        {"none", MessageIcon::None},
        {"stop", MessageIcon::Stop},
        {"question", MessageIcon::Question},
        {"exclamation", MessageIcon::Exclamation},
        {"information", MessageIcon::Information}};
    static const std::map<std::string, MessageButtons> buttons{
        {"ok", MessageButtons::Ok},
        {"okcancel", MessageButtons::OkCancel},
        {"yesno", MessageButtons::YesNo},
        {"yesnocancel", MessageButtons::YesNoCancel},
        {"retrycancel", MessageButtons::RetryCancel},
        {"abortretryignore", MessageButtons::AbortRetryIgnore}};
    const auto line = lastLine("messagebox ");
    if (!line) {
        return std::nullopt;
    }
    LineReader reader(*line);
    ShownBox box;
    // With an unknown word the failure is already recorded; the default merely lets the rest of
    // the line be read.
    box.icon = named(icons, reader.word()).value_or(MessageIcon::None);
    reader.take(" ");
    box.buttons = named(buttons, reader.word()).value_or(MessageButtons::Ok);
    reader.take(" ");
    box.text = reader.quoted();
    reader.take(" caption ");
    box.caption = reader.quoted();
    return box;
}

// dialog open "TITLE" dir "DIR" filter "..."
std::optional<ShownDialog> HeadlessDriver::lastDialog() const {
    const auto line = lastLine("dialog open ");
    if (!line) {
        return std::nullopt;
    }
    LineReader reader(*line);
    ShownDialog dialog;
    dialog.title = reader.quoted();
    // The filter that follows the folder is left unread, as ShownDialog has no field for it.
    reader.take(" dir ");
    dialog.folder = reader.quoted();
    return dialog;
}

bool HeadlessDriver::eventually(const std::function<bool()>& done, const std::string& what) {
    const auto end = desktop_.now() + kPatience;
    while (true) {
        // Pending work runs before the first check, so a condition that already holds costs no
        // virtual time.
        desktop_.processPending();
        if (done()) {
            return true;
        }
        if (desktop_.now() >= end) {
            ADD_FAILURE() << "not within " << kPatience.count() << " ms of virtual time: " << what;
            return false;
        }
        letTimePass(kStep);
    }
}

void HeadlessDriver::letTimePass(std::chrono::milliseconds duration) {
    perform("wait " + std::to_string(duration.count()));
}

bool HeadlessDriver::run(std::chrono::milliseconds deadline) {
    const auto end = desktop_.now() + deadline;
    // The wait keeps the loop alive up to the deadline and no longer. If it is used up, the clock
    // has reached `end`, which is how a missing quit() shows.
    queue("wait " + std::to_string(deadline.count()));
    desktop_.run();
    // A loop that was told to quit before it ran leaves the wait unread; it must not pass later.
    script_.clear();
    // Moves the reading place past all that was written, so the next queue() adds the first unread
    // line.
    script_.seekg(0, std::ios::end);
    // With a start at 5000 ms and a deadline of 1000 ms, a quit at 5200 passes, while a clock at
    // 6000 fails.
    if (desktop_.now() >= end) {
        ADD_FAILURE() << "run() did not end at quit() within " << deadline.count() << " ms";
        return false;
    }
    return true;
}

}  // namespace desktop::contract
