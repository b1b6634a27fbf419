#pragma once

// The application object.
//
// Run() installs the application's clean-up in the exit chain (it destroys the forms with
// their components, the last-made first), shows the application window (its taskbar button
// carries the title and the icon "MAINICON"), makes the main form visible and runs the
// desktop's loop until the main form closes or Terminate(). The executable ends with
// vcl::Halt(0) afterwards, which runs the exit chain.
//
// The application window is a hidden 16-bit window: ShowWindow on Handle() shows or hides
// the taskbar button. Every event from the desktop or the message pump that ends in an
// exception (the library's, the platform's or the standard library's) shows the standard
// error box, and the program goes on; only a failure of the desktop itself goes through.

#include <exception>
#include <string>
#include <utility>

#include "vcl/Component.h"
#include "vcl/Exceptions.h"
#include "vcl/Forms.h"
#include "vcl/Messages.h"
#include "win16/Types.h"

namespace vcl {

class TApplication : public TComponent {
public:
    TApplication() : TComponent(nullptr) {}
    // The forms go first, the last-made first, then the application window.
    ~TApplication() override;
    std::string_view ClassName() const override { return "TApplication"; }

    // The taskbar button's text and the error boxes' caption; until set, the executable's
    // name without its extension.
    std::string Title() const;
    void SetTitle(std::string title);

    // The executable's full path: a relative one is taken from the working folder when set.
    const std::string& ExeName() const { return exeName_; }
    void SetExeName(const std::string& path);

    // Made when first asked for.
    win16::HWND Handle();

    // Makes a form owned by the application, sets `reference` to it and reads its design;
    // the first form made is the main form.
    template <class Form>
    void CreateForm(Form*& reference);
    TForm* MainForm() const { return mainForm_; }

    void Run();
    // Dispatches every pending message and lets the desktop handle what is pending.
    void ProcessMessages();
    void Terminate();
    bool Terminated() const { return terminated_; }

    // The standard error box: the message followed by a full stop, the title cut to 63
    // characters as caption, a stop icon and an OK button.
    void ShowException(const std::exception& error);

    // The forms and their components go, the last-made first.
    void DestroyForms();

private:
    friend class TForm;
    void FormGone(TForm* form);
    void WndProc(TMessage& message);
    static void DoneApplication();

    std::string title_;
    bool titleSet_ = false;
    std::string exeName_;
    win16::HWND handle_ = 0;
    TForm* mainForm_ = nullptr;
    bool terminated_ = false;
    bool running_ = false;
};

// The one application of the program; it lives until the process ends.
extern TApplication& Application;

template <class Form>
void TApplication::CreateForm(Form*& reference) {
    Form* form = new Form(this);
    reference = form;
    try {
        form->AfterConstruction();
    } catch (...) {
        reference = nullptr;
        delete form;
        throw;
    }
    if (mainForm_ == nullptr) {
        mainForm_ = form;
    }
}

}  // namespace vcl
