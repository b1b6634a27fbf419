/*
 * Creates the main window from its design on a headless desktop and checks the result: position,
 * texts and pictures, hiding on a click, and the tray icon with its menu. The tests read both the
 * live controls and what the desktop recorded, so the design and its hand-over to the screen are
 * covered together.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "MainWindowTest.h"

namespace {

using app_test::MainWindowTest;

class MainWindowDesignTest : public MainWindowTest {};

TEST_F(MainWindowDesignTest, ShowsABorderlessWindowInTheScreenCentre) {
    startDesktop("");
    app::TForm1& form = createMainWindow();
    form.Show();
    // These coordinates centre the window on a 1024 by 768 screen: (1024 - 378) / 2 = 323, and
    // (768 - 199) / 2 = 284 rounded down.
    EXPECT_NE(screen().transcript().find("window Form1 show 323,284 378x199 \"Form1\""),
              std::string::npos)
        << screen().transcript();
    const auto window = screen().window("Form1");
    ASSERT_TRUE(window);
    const std::vector<std::string> texts = {"Vantrel + HPGL fixer", "(c) The Vantrel authors",
                                            "Version 2.00"};
    for (const std::string& text : texts) {
        EXPECT_NE(std::find(window->controlTexts.begin(), window->controlTexts.end(), text),
                  window->controlTexts.end())
            << text;
    }
    EXPECT_EQ(form.Image1->Picture().name, "LOGO");
    EXPECT_EQ(form.Image1->Width(), 93);
    EXPECT_EQ(form.Image2->Picture().name, "MAINICON");
    EXPECT_EQ(form.Image2->Height(), 32);
}

TEST_F(MainWindowDesignTest, AClickAnywhereOnTheWindowHidesIt) {
    startDesktop("");
    app::TForm1& form = createMainWindow();
    std::vector<vcl::TControl*> parts = {&form,       form.Panel1, form.Image1, form.Image2,
                                         form.Label1, form.Label2, form.Label3, form.Label4,
                                         form.Label5, form.Label6, form.Label7, form.Label8};
    for (vcl::TControl* part : parts) {
        SCOPED_TRACE(part->Name());
        // The click of the round before hid the window, so it is shown again; without that, the
        // check after the click would pass even for a part with no handler.
        form.Show();
        ASSERT_TRUE(form.Visible());
        part->Click();
        EXPECT_FALSE(form.Visible());
    }
}

TEST_F(MainWindowDesignTest, PutsTheProgramIconIntoTheTrayWithItsTip) {
    startDesktop("");
    app::TForm1& form = createMainWindow();
    ASSERT_NE(form.TrayIcon1, nullptr);
    EXPECT_TRUE(form.TrayIcon1->Enabled());
    // The form was not shown in this test: creating it is enough to put the icon in the tray.
    const auto icons = screen().trayIcons();
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].picture, "MAINICON");
    EXPECT_EQ(icons[0].tip, "Change printer");
    EXPECT_EQ(form.PopupMenu->Alignment(), vcl::TPopupAlignment::paRight);
    EXPECT_FALSE(form.PopupMenu->AutoPopup());
    // The index starts at zero and counts the three separators.
    EXPECT_EQ(form.PopupMenu->Items()->Items(7), form.Quit);
    EXPECT_EQ(form.Quit->Caption(), "");
}

}  // namespace
