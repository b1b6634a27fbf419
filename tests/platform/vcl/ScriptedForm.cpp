/*
 * Builds a small form from a design text and joins it to a tray icon. The constructor registers
 * fields and handlers under the names the design uses, hands over the design and then makes the
 * tray icon in code, as the design has no object for it. After that events drive the form: a tray
 * click opens the popup menu, whose items change the label, show a file's first line or close the
 * form. The button asks through a message box, and the timer hides the form.
 */
#include "ScriptedForm.h"

#include "vcl/SysUtils.h"
#include "vcl/TextFile.h"
#include "win16/User.h"

namespace vcl::test {
namespace {

// Object and handler names must match the strings registered in the constructor. N1 has no field
// because no code refers to it. The captions, sizes and the interval of 3000 also appear in the
// expected transcripts of the session tests.
constexpr const char* kScriptedDesign = R"(object ScriptedForm: TScriptedForm
  Left = 100
  Top = 80
  BorderStyle = bsDialog
  Caption = 'Scripted'
  ClientHeight = 100
  ClientWidth = 240
  object Panel1: TPanel
    Left = 0
    Top = 0
    Width = 240
    Height = 100
    object Label1: TLabel
      Left = 8
      Top = 8
      Width = 200
      Height = 16
      Caption = 'Ready'
    end
    object Button1: TButton
      Left = 8
      Top = 40
      Width = 75
      Height = 25
      Caption = 'Keep'
      TabOrder = 0
      OnClick = Button1Click
    end
  end
  object Timer1: TTimer
    Interval = 3000
    OnTimer = Timer1Timer
  end
  object PopupMenu1: TPopupMenu
    Alignment = paRight
    object Hello1: TMenuItem
      Caption = 'Hello'
      OnClick = Hello1Click
    end
    object Open1: TMenuItem
      Caption = 'Open...'
      OnClick = Open1Click
    end
    object N1: TMenuItem
      Caption = '-'
    end
    object Close1: TMenuItem
      Caption = 'Close'
      OnClick = Close1Click
    end
  end
  object OpenDialog1: TOpenDialog
    Filter = 'Plot files|*.hgl|All files|*'
    Title = 'Open plot'
  end
end
)";

// Stops at the first CR or LF, so "IN;SP1;\r\n" gives "IN;SP1;" and an empty file gives an empty
// text.
std::string FirstLine(const std::string& path) {
    TextFile file;
    AssignFile(file, path);
    Reset(file);
    std::string line;
    while (!Eof(file)) {
        const char c = Read(file);
        if (c == '\r' || c == '\n') {
            break;
        }
        line += c;
    }
    CloseFile(file);
    return line;
}

}  // namespace

TScriptedForm::TScriptedForm(TComponent* owner) : TForm(owner) {
    RegisterField("Panel1", Panel1);
    RegisterField("Label1", Label1);
    RegisterField("Button1", Button1);
    RegisterField("Timer1", Timer1);
    RegisterField("PopupMenu1", PopupMenu1);
    RegisterField("Hello1", Hello1);
    RegisterField("Open1", Open1);
    RegisterField("Close1", Close1);
    RegisterField("OpenDialog1", OpenDialog1);
    PublishMethod("Button1Click", &TScriptedForm::Button1Click);
    PublishMethod("Timer1Timer", &TScriptedForm::Timer1Timer);
    PublishMethod("Hello1Click", &TScriptedForm::Hello1Click);
    PublishMethod("Open1Click", &TScriptedForm::Open1Click);
    PublishMethod("Close1Click", &TScriptedForm::Close1Click);
    SetDesign(kScriptedDesign);
    // The form owns the icon, so the captured this outlives the handler. The icon's resource must
    // be installed before the form is made.
    TrayIcon1 = new TShellIcon(this, kScriptedIconName, "Scripted tray");
    TrayIcon1->OnClick = [this](std::int16_t X, std::int16_t Y) { TrayIcon1Click(X, Y); };
}

void TScriptedForm::Button1Click(TObject*) {
    const int answer = win16::MessageBox(Handle(), "Keep the changes?", "Scripted",
                                         win16::MB_YESNO | win16::MB_ICONQUESTION);
    Label1->SetCaption(answer == win16::IDYES ? "Changes kept" : "Changes dropped");
}

void TScriptedForm::TrayIcon1Click(std::int16_t X, std::int16_t Y) {
    PopupMenu1->Popup(X, Y);
}

void TScriptedForm::Timer1Timer(TObject*) {
    // Stopping the timer first makes this a single tick; otherwise it would hide the form again at
    // every interval.
    Timer1->SetEnabled(false);
    Hide();
}

void TScriptedForm::Hello1Click(TObject*) {
    Label1->SetCaption("Hello from the tray");
}

void TScriptedForm::Open1Click(TObject*) {
    // Before the first choice there is no file name, and the dialog opens without a folder.
    if (!OpenDialog1->FileName().empty()) {
        OpenDialog1->SetInitialDir(ExtractFilePath(OpenDialog1->FileName()));
    }
    if (OpenDialog1->Execute()) {
        // When the file cannot be opened, the error leaves before SetCaption and the label keeps
        // its old text.
        Label1->SetCaption(FirstLine(OpenDialog1->FileName()));
    }
}

void TScriptedForm::Close1Click(TObject*) {
    Close();
}

}  // namespace vcl::test
