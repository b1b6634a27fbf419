#pragma once

// The main window: the borderless About window that is also the start-up splash, the owner of
// the timer and the tray menu, and the application's main form, whose closing ends the program.

#include <cstdint>
#include <string_view>

#include "tray/TrayIcon.h"
#include "vcl/Controls.h"
#include "vcl/Events.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "vcl/Timer.h"

namespace app {

class TForm1 : public vcl::TForm {
public:
    explicit TForm1(vcl::TComponent* owner);
    std::string_view ClassName() const override { return "TForm1"; }

    vcl::TPanel* Panel1 = nullptr;
    vcl::TImage* Image1 = nullptr;
    vcl::TLabel* Label1 = nullptr;
    vcl::TImage* Image2 = nullptr;
    vcl::TLabel* Label2 = nullptr;
    vcl::TLabel* Label3 = nullptr;
    tray::TTrayIcon* TrayIcon1 = nullptr;
    vcl::TTimer* Timer1 = nullptr;
    vcl::TPopupMenu* PopupMenu = nullptr;
    vcl::TMenuItem* Close1 = nullptr;
    vcl::TMenuItem* N1 = nullptr;
    vcl::TMenuItem* About = nullptr;
    vcl::TMenuItem* N2 = nullptr;
    vcl::TMenuItem* Shift = nullptr;
    vcl::TMenuItem* Quit = nullptr;
    vcl::TLabel* Label4 = nullptr;
    vcl::TLabel* Label5 = nullptr;
    vcl::TLabel* Label6 = nullptr;
    vcl::TLabel* Label7 = nullptr;
    vcl::TLabel* Label8 = nullptr;
    vcl::TMenuItem* N3 = nullptr;
    vcl::TMenuItem* HPGLfix1 = nullptr;

    void Close1Click(vcl::TObject* Sender);
    void ShiftClick(vcl::TObject* Sender);
    void AboutClick(vcl::TObject* Sender);
    void QuitClick(vcl::TObject* Sender);
    void Panel1Click(vcl::TObject* Sender);
    void TrayIcon1Click(vcl::TObject* Sender, vcl::TMouseButton Button, vcl::TShiftState Shift,
                        std::int16_t X, std::int16_t Y);
    void FormCreate(vcl::TObject* Sender);
    void Timer1Timer(vcl::TObject* Sender);
    void FormClose(vcl::TObject* Sender, vcl::TCloseAction& Action);
    void HPGLfix1Click(vcl::TObject* Sender);

    void BuildPrinterItems();
    void RemovePrinterItems();
    void PrinterItemClick(vcl::TObject* Sender);

private:
    // Takes the icon out of the tray and adds it anew, where the tray places a new icon.
    void ReAddTrayIcon();
    // Shows today's calendar page in the tray when the day of the month has changed.
    void ShowDateIcon();
};

}  // namespace app
