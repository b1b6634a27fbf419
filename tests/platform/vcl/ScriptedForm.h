#pragma once

// A small form that uses every layer of the platform the way the program does: a panel with a
// label and a button, a tray icon whose click opens a popup menu at the cursor, a timer that
// hides the form, a file dialog and message boxes.

#include <string>
#include <string_view>

#include "ShellIcon.h"
#include "vcl/Controls.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "vcl/Timer.h"

namespace vcl::test {

inline constexpr std::string_view kScriptedIconName = "SCRIPTED";

class TScriptedForm : public TForm {
public:
    explicit TScriptedForm(TComponent* owner);
    std::string_view ClassName() const override { return "TScriptedForm"; }

    TPanel* Panel1 = nullptr;
    TLabel* Label1 = nullptr;
    TButton* Button1 = nullptr;
    TShellIcon* TrayIcon1 = nullptr;
    TTimer* Timer1 = nullptr;
    TPopupMenu* PopupMenu1 = nullptr;
    TMenuItem* Hello1 = nullptr;
    TMenuItem* Open1 = nullptr;
    TMenuItem* Close1 = nullptr;
    TOpenDialog* OpenDialog1 = nullptr;

    void Button1Click(TObject* Sender);
    void TrayIcon1Click(std::int16_t X, std::int16_t Y);
    void Timer1Timer(TObject* Sender);
    void Hello1Click(TObject* Sender);
    // Shows the first line of the chosen file; the next dialog opens in that file's folder.
    void Open1Click(TObject* Sender);
    void Close1Click(TObject* Sender);
};

}  // namespace vcl::test
