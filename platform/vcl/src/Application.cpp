/*
 * Carries the program from start to exit around one global application object. Run hooks the exit
 * chain, gives the desktop its handlers, shows the application's window and the main form, and
 * stays in the desktop's loop until Terminate ends it. Showing that window puts up the taskbar
 * button through WndProc. The forms go when the exit chain reaches DoneApplication, or with the
 * object itself.
 */
#include "vcl/Application.h"

#include <filesystem>
#include <system_error>

#include "Dispatch.h"
#include "desktop/Desktop.h"
#include "vcl/Graphics.h"
#include "vcl/SysUtils.h"
#include "vcl/System.h"
#include "win16/Resources.h"
#include "win16/User.h"
#include "win16/Windows.h"

namespace vcl {
namespace {

constexpr std::size_t kCaptionLimit = 63;
// What ExitProc held before Run; DoneApplication puts it back so that the exit chain goes on to
// it.
TExitProc savedExitProc = nullptr;

desktop::Image mainIcon() {
    const win16::HICON icon = win16::LoadIcon(win16::ProgramInstance(), "MAINICON");
    return icon != 0 ? win16::IconPicture(icon) : desktop::Image{};
}

// Asks every window the library made, as the system asks every top-level window.
bool sessionMayEnd() {
    bool mayEnd = true;
    // The list is a copy, so a handler may create or destroy windows meanwhile; IsWindow passes
    // over those already gone. The first answer of 0 settles it.
    for (const win16::HWND window : detail::RegisteredWindows()) {
        if (win16::IsWindow(window) &&
            win16::SendMessage(window, win16::WM_QUERYENDSESSION, 0, 0) == 0) {
            mayEnd = false;
            break;
        }
    }
    return mayEnd;
}

}  // namespace

// Never deleted, so no static destructor takes the forms down at process exit.
TApplication& Application = *new TApplication();

TApplication::~TApplication() {
    DestroyForms();
    if (handle_ != 0) {
        DeallocateHWnd(handle_);
    }
}

std::string TApplication::Title() const {
    if (titleSet_) {
        return title_;
    }
    const std::string name = ExtractFileName(exeName_);
    // Only the last extension goes: "Tool.v2.exe" gives "Tool.v2", and a name without a dot stays
    // whole, since rfind then returns npos.
    return name.substr(0, name.rfind('.'));
}

// The settings file beside the executable and the file-exists test must name one file
// whichever folder is current later, and a name without a folder would be a Windows-folder
// profile.
void TApplication::SetExeName(const std::string& path) {
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(path, error);
    exeName_ = path.empty() || error ? path : full.string();
}

void TApplication::SetTitle(std::string title) {
    title_ = std::move(title);
    titleSet_ = true;
    // A window not yet shown needs nothing here: WM_SHOWWINDOW reads the title when it puts the
    // button up.
    if (handle_ != 0 && win16::IsWindowVisible(handle_)) {
        desktop::current().showTaskbarButton(Title(), mainIcon());
    }
}

win16::HWND TApplication::Handle() {
    if (handle_ == 0) {
        handle_ = AllocateHWnd([this](TMessage& message) { WndProc(message); });
    }
    return handle_;
}

void TApplication::Run() {
    running_ = true;
    savedExitProc = ExitProc;
    ExitProc = &TApplication::DoneApplication;
    desktop::Desktop& screen = desktop::current();
    screen.setWakeHandler([] { detail::GuardEvent([] { win16::DispatchPendingMessages(); }); });
    screen.setEndSessionHandler(sessionMayEnd);
    // A second start of the program shows the main form, as the first start did.
    screen.setReopenHandler([this] {
        detail::GuardEvent([this] {
            if (mainForm_ != nullptr) {
                mainForm_->Show();
                mainForm_->BringToFront();
            }
        });
    });
    win16::ShowWindow(Handle(), win16::SW_SHOW);
    if (mainForm_ != nullptr) {
        mainForm_->Show();
    }
    // Showing the form may already have called Terminate or lost the main form; the loop is then
    // not entered.
    if (!terminated_ && mainForm_ != nullptr) {
        screen.run();
    }
    running_ = false;
}

void TApplication::ProcessMessages() {
    desktop::current().processPending();
    detail::GuardEvent([] { win16::DispatchPendingMessages(); });
}

void TApplication::Terminate() {
    terminated_ = true;
    if (running_) {
        desktop::current().quit();
    }
}

void TApplication::ShowException(const std::exception& error) {
    const std::string text = std::string(error.what()) + ".";
    const std::string caption = Title().substr(0, kCaptionLimit);
    win16::MessageBox(0, text.c_str(), caption.c_str(), win16::MB_OK | win16::MB_ICONSTOP);
}

void TApplication::DestroyForms() {
    DestroyComponents();
    mainForm_ = nullptr;
}

void TApplication::FormGone(TForm* form) {
    if (mainForm_ == form) {
        mainForm_ = nullptr;
    }
}

void TApplication::WndProc(TMessage& message) {
    switch (message.Msg) {
        case win16::WM_SHOWWINDOW:
            if (message.WParam != 0) {
                desktop::current().showTaskbarButton(Title(), mainIcon());
            } else {
                desktop::current().hideTaskbarButton();
            }
            break;
        case win16::WM_QUERYENDSESSION:
            // The answer starts as 0, which sessionMayEnd takes as a refusal, so without this the
            // application's own window would keep the session from ending.
            message.Result = 1;
            break;
        default:
            break;
    }
}

void TApplication::DoneApplication() {
    // RunExitChain cleared ExitProc before this call. Restoring it first lets a Halt called while
    // the forms go still run the earlier procedure.
    ExitProc = savedExitProc;
    Application.DestroyForms();
}

}  // namespace vcl
