#pragma once

// The main window on a headless desktop of its own, with the executable in a temporary
// folder, so that its settings file is that folder's VANTREL.INI.

#include <string>

#include "app/MainForm.h"
#include "app/ProgramState.h"
#include "hpgl/HpglFilesForm.h"
#include "resources/Resources.h"
#include "testsupport/ProgramTest.h"
#include "tray/Bridge32Testing.h"
#include "vcl/Application.h"
#include "vcl/Testing.h"
#include "win32/Testing.h"

namespace app_test {

inline void ResetProgramState() {
    app::Form1 = nullptr;
    app::Form2 = nullptr;
    app::SplashTime = 0;
    app::CheckTime = 0;
    app::ShiftTime = 0;
    app::DateIcon = false;
    app::LastDay = 0;
    app::MenuBuilt = false;
}

class MainWindowTest : public testsupport::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        win32::testing::Reset();
        tray::testing::ResetBridge();
        ResetProgramState();
        resources::installResources();
        folder_.write("bin/.keep", "");
        vcl::Application.SetExeName(exePath());
        vcl::Application.SetTitle("Vantrel");
    }

    void TearDown() override {
        vcl::testing::ResetApplication();
        ResetProgramState();
        tray::testing::ResetBridge();
        ProgramTest::TearDown();
        win32::testing::Reset();
    }

    // The two windows, as the start-up creates them.
    app::TForm1& createMainWindow() {
        vcl::Application.CreateForm(app::Form1);
        vcl::Application.CreateForm(app::Form2);
        return *app::Form1;
    }

    std::string exePath() const { return folder_.file("bin/VANTREL"); }
    std::string settingsPath() const { return folder_.file("bin/VANTREL.INI"); }
    void writeSettings(const std::string& text) const { folder_.write("bin/VANTREL.INI", text); }
    std::string settings() const { return testsupport::ReadFile(settingsPath()); }

    // A click on the tray icon at the cursor, as the tray icon reports it.
    void clickTrayIcon(std::int16_t x = 900, std::int16_t y = 740) {
        app::Form1->TrayIcon1Click(app::Form1->TrayIcon1, vcl::TMouseButton::mbLeft, {}, x, y);
    }
};

}  // namespace app_test
