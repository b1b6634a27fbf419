#pragma once

// The seam between the host and a real (or simulated) screen. Everything the host can do by
// itself (components, messages, profiles, memory, modules) stays above it; only what a
// screen gives lies below. All calls come from the one thread of the program.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace desktop {

// A desktop that cannot carry on (a scripted one whose script went wrong) raises this. It is
// no error of the program: the host's error box lets it through to whoever runs the loop.
class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Rect&) const = default;
};

// A picture as 32-bit 0xAARRGGBB pixels, row by row from the top. `name` says where it came
// from (a resource name such as "MAINICON"), for transcripts; it may be empty.
struct Image {
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    bool empty() const { return pixels.empty(); }
};

struct CivilTime {
    int year = 2000;
    int month = 1;  // 1 to 12
    int day = 1;    // 1 to 31
    int hour = 0;
    int minute = 0;
    int second = 0;
    bool operator==(const CivilTime&) const = default;
};

enum class MouseButton { Left, Right, Middle };
enum class TrayAction { Press, Release, DoubleClick, Move };

enum class ControlKind { Panel, Image, Label, Edit, Button };
enum class Border { None, Single };

struct ControlSpec {
    std::string name;  // the designer's name, such as "Panel1"
    ControlKind kind = ControlKind::Label;
    Rect bounds;  // client coordinates of the window
    std::string text;
    Image picture;                 // for ControlKind::Image
    std::uint32_t background = 0;  // 0xAARRGGBB; alpha 0 means the window's colour
    Border border = Border::None;  // for ControlKind::Panel
    int borderWidth = 0;           // for ControlKind::Panel
    bool autoSize = false;         // a label that sizes itself to its text
    int tabOrder = -1;             // -1: takes no focus
};

enum class WindowFrame { Borderless, Dialog };
enum class WindowPlacement { AtPosition, ScreenCentre };

struct WindowSpec {
    std::string name;  // such as "Form1"; scripts and transcripts name windows by it
    std::string text;  // the caption
    WindowFrame frame = WindowFrame::Dialog;
    WindowPlacement placement = WindowPlacement::AtPosition;
    Point position;  // top-left of the outer frame, for WindowPlacement::AtPosition
    Size size;       // client size for Borderless, outer size for Dialog
    std::string font = "System";
    int fontHeight = 13;  // pixels
    std::vector<ControlSpec> controls;
};

struct WindowEvents {
    std::function<void(std::size_t control)> clicked;  // index into WindowSpec::controls
    std::function<void()> clickedOnWindow;             // the window's own client area
    std::function<void()> closeRequested;              // the close box or the system's close key
};

class Window {
public:
    virtual ~Window() = default;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void raise() = 0;
    virtual bool visible() const = 0;
    virtual void moveTo(Point topLeft) = 0;  // outer frame
    virtual Point position() const = 0;      // outer frame, where the user left it
    // A control index beyond the window's design is the caller's fault: std::out_of_range.
    virtual void setControlText(std::size_t control, std::string_view text) = 0;
    // The control's bounds as shown now (an auto-sized label follows its text).
    virtual Rect controlBounds(std::size_t control) const = 0;
};

struct TrayEvents {
    std::function<void(MouseButton, TrayAction)> mouse;
};

class TrayIcon {
public:
    virtual ~TrayIcon() = default;  // takes the icon out of the tray
    virtual void update(const Image& picture, std::string_view tip) = 0;
};

struct MenuEntry {
    std::string caption;  // shown literally: "&" is no mnemonic
    bool checked = false;
    bool separator = false;
};

enum class MenuAlignment { Left, Right };

enum class MessageIcon { None, Stop, Question, Exclamation, Information };
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
enum class MessageAnswer { Ok, Cancel, Yes, No, Retry, Abort, Ignore };

struct FileFilter {
    std::string description;  // "HPGL files"
    std::string pattern;      // "*.hgl"
};

struct OpenFileRequest {
    std::string title;
    std::string initialDir;  // empty: the desktop chooses
    std::vector<FileFilter> filters;
    std::size_t filterIndex = 0;
    bool multiSelect = false;
};

using TimerId = std::uint32_t;

class Desktop {
public:
    virtual ~Desktop() = default;

    // Time. The clock is monotonic; the date is the local civil time.
    virtual std::chrono::milliseconds now() const = 0;
    virtual CivilTime localTime() const = 0;

    // A repeating timer; std::nullopt when the desktop has none left to give. An interval
    // below 1 ms is the caller's fault: std::invalid_argument.
    virtual std::optional<TimerId> startTimer(std::chrono::milliseconds interval,
                                              std::function<void()> tick) = 0;
    virtual void stopTimer(TimerId) = 0;

    // The host's message pump: `wake` is called from the desktop's loop, soon, after the host
    // asked for it. Modal loops keep calling it.
    virtual void setWakeHandler(std::function<void()> wake) = 0;
    virtual void requestWake() = 0;

    // The system's query before it ends the session; the handler answers whether it may end.
    virtual void setEndSessionHandler(std::function<bool()> query) = 0;
    // Another start of the program in the same login asks this one to show itself.
    virtual void setReopenHandler(std::function<void()> reopen) = 0;

    // Runs the loop until quit(), and returns once the handler that called it is done, without
    // waiting for any timer; a quit() before run() makes it return at once. processPending()
    // handles what is pending now and returns.
    virtual void run() = 0;
    virtual void quit() = 0;
    virtual void processPending() = 0;

    virtual std::unique_ptr<Window> createWindow(const WindowSpec&, WindowEvents) = 0;
    virtual std::unique_ptr<TrayIcon> addTrayIcon(const Image& picture, std::string_view tip,
                                                  TrayEvents) = 0;

    // The application's taskbar button.
    virtual void showTaskbarButton(std::string_view title, const Image& icon) = 0;
    virtual void hideTaskbarButton() = 0;

    // Modal; they keep the host's pump and timers running while they wait. A popup menu asked
    // for at a click on a tray icon whose tray draws the icon's menu itself (a StatusNotifier
    // host) is shown by the tray, at the icon; the choice made there is the answer all the same.
    virtual std::optional<std::size_t> popupMenu(Point at, MenuAlignment,
                                                 const std::vector<MenuEntry>&) = 0;
    virtual MessageAnswer messageBox(std::string_view text, std::string_view caption, MessageIcon,
                                     MessageButtons) = 0;
    // The chosen files' full paths; empty when the user cancelled.
    virtual std::vector<std::string> openFiles(const OpenFileRequest&) = 0;

    virtual Point cursorPosition() const = 0;
    virtual Size screenSize() const = 0;

    // A visible effect that the layers above describe themselves (a tray request with its
    // record, a broadcast, the exit code). The headless desktop writes it to its transcript.
    virtual void record(std::string_view line) = 0;
};

// The one desktop of the process, installed once at start.
void install(std::unique_ptr<Desktop>);
Desktop& current();
bool installed();
void uninstall();

}  // namespace desktop
