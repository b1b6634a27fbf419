/*
 * Ties the window, tray icon, popup menu and timer together through event handlers. A click on the
 * tray icon rebuilds the printer items and pops up the menu; the menu's handlers, except
 * HPGLfix1Click, take those items out again. FormCreate loads the timings and starts the timer,
 * which FormClose stops. Building, removing and choosing printer items share the flag MenuBuilt.
 */
#include "app/MainForm.h"

#include <string>

#include "app/IntervalRule.h"
#include "app/ProgramState.h"
#include "app/Settings.h"
#include "hpgl/HpglFilesForm.h"
#include "printers/PrinterItems.h"
#include "resources/Resources.h"

namespace app {

// The names are plain strings, so the compiler notices no mismatch with the design. Registration
// comes before SetDesign hands the design over.
TForm1::TForm1(vcl::TComponent* owner) : vcl::TForm(owner) {
    RegisterField("Panel1", Panel1);
    RegisterField("Image1", Image1);
    RegisterField("Label1", Label1);
    RegisterField("Image2", Image2);
    RegisterField("Label2", Label2);
    RegisterField("Label3", Label3);
    RegisterField("TrayIcon1", TrayIcon1);
    RegisterField("Timer1", Timer1);
    RegisterField("PopupMenu", PopupMenu);
    RegisterField("Close1", Close1);
    RegisterField("N1", N1);
    RegisterField("About", About);
    RegisterField("N2", N2);
    RegisterField("Shift", Shift);
    RegisterField("Quit", Quit);
    RegisterField("Label4", Label4);
    RegisterField("Label5", Label5);
    RegisterField("Label6", Label6);
    RegisterField("Label7", Label7);
    RegisterField("Label8", Label8);
    RegisterField("N3", N3);
    RegisterField("HPGLfix1", HPGLfix1);

    PublishMethod("Close1Click", &TForm1::Close1Click);
    PublishMethod("ShiftClick", &TForm1::ShiftClick);
    PublishMethod("AboutClick", &TForm1::AboutClick);
    PublishMethod("QuitClick", &TForm1::QuitClick);
    PublishMethod("Panel1Click", &TForm1::Panel1Click);
    PublishMethod("TrayIcon1Click", &TForm1::TrayIcon1Click);
    PublishMethod("FormCreate", &TForm1::FormCreate);
    PublishMethod("Timer1Timer", &TForm1::Timer1Timer);
    PublishMethod("FormClose", &TForm1::FormClose);
    PublishMethod("HPGLfix1Click", &TForm1::HPGLfix1Click);

    SetDesign(std::string(resources::mainFormDesign()));
}

void TForm1::Close1Click(vcl::TObject*) {
    RemovePrinterItems();
    Close();
}

void TForm1::ShiftClick(vcl::TObject*) {
    RemovePrinterItems();
    ReAddTrayIcon();
}

// The tray icon may have freed itself when the system asked to end the session and another
// program refused; there is nothing to shift then.
void TForm1::ReAddTrayIcon() {
    if (TrayIcon1 != nullptr) {
        TrayIcon1->SetEnabled(false);
        TrayIcon1->SetEnabled(true);
    }
}

void TForm1::AboutClick(vcl::TObject*) {
    RemovePrinterItems();
    Show();
    BringToFront();
}

void TForm1::QuitClick(vcl::TObject*) {
    RemovePrinterItems();
}

// Hides instead of closing, since closing the main form ends the program and would take the tray
// icon with it.
void TForm1::Panel1Click(vcl::TObject*) {
    Hide();
}

void TForm1::TrayIcon1Click(vcl::TObject*, vcl::TMouseButton, vcl::TShiftState, std::int16_t X,
                            std::int16_t Y) {
    // Items can remain from an earlier click, for instance after HPGLfix1Click; they go first, so
    // that the menu is built afresh.
    if (MenuBuilt) {
        RemovePrinterItems();
    }
    BuildPrinterItems();
    PopupMenu->Popup(X, Y);
}

void TForm1::FormCreate(vcl::TObject*) {
    // Must precede SetInterval, which uses SplashTime: the default of 50 gives 5000 ms.
    ReadTimings();
    // No day of the month is 100, so the first ShowDateIcon with a tray icon sets the day's page.
    LastDay = 100;
    Timer1->SetInterval(timerInterval(SplashTime));
    // Tag 0 selects the splash phase in Timer1Timer.
    Timer1->SetTag(0);
    Timer1->SetEnabled(true);
    MenuBuilt = false;
}

void TForm1::FormClose(vcl::TObject*, vcl::TCloseAction&) {
    WriteTimingsWhenNoSettingsFile();
    RemovePrinterItems();
    Timer1->SetEnabled(false);
}

// RunProgram creates Form2 before the message loop starts, so it exists by the time a click
// arrives.
void TForm1::HPGLfix1Click(vcl::TObject*) {
    Form2->Show();
    Form2->BringToFront();
}

void TForm1::BuildPrinterItems() {
    // The handler captures this form, so the items must not be clicked once the form is gone.
    printers::BuildPrinterItems(
        *PopupMenu, [this](vcl::TObject* Sender) { PrinterItemClick(Sender); }, MenuBuilt);
}

void TForm1::RemovePrinterItems() {
    printers::RemovePrinterItems(*PopupMenu, MenuBuilt);
}

void TForm1::PrinterItemClick(vcl::TObject* Sender) {
    printers::PrinterItemClick(Sender, *PopupMenu, MenuBuilt);
}

}  // namespace app
