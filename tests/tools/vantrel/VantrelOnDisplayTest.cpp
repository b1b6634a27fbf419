// The program on the test display (see scripts/lib/display.sh) with the private CUPS
// scheduler (scripts/lib/cups.sh), seen and driven from outside as a user would: through the
// tray host, the pointer and the keyboard.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ProgramCopy.h"
#include "XScreen.h"
#include "testsupport/Lpstat.h"
#include "testsupport/PrivateScheduler.h"
#include "testsupport/RunningProgram.h"
#include "testsupport/TempFolder.h"

namespace vantrel_test {
namespace {

using testsupport::Launch;
using testsupport::ReadFile;
using testsupport::RunningProgram;
using testsupport::TempFolder;

constexpr const char* kStartTrace =
    "tray add hwnd=2 id=0 flags=1 icon=- tip=\"\" -> 1\n"
    "tray modify hwnd=2 id=0 flags=7 icon=MAINICON tip=\"Change printer\" -> 1\n";

// The menu's fixed items that can be chosen and come before the printers: Close, Shift Icon,
// About, Fix HPGL.
constexpr int kItemsBeforePrinters = 4;

// Where the Fusion style puts a menu's check marks: the first columns inside its frame.
constexpr int kCheckColumnWidth = 24;

// The lines of text of a menu and its check marks, told apart by their columns.
struct MenuPicture {
    MenuPicture(const Screenshot& screen, const Rect& menu)
        : lines(darkBands(screen, {menu.x + kCheckColumnWidth + 2, menu.y,
                                   menu.width - kCheckColumnWidth - 4, menu.height})),
          checks(darkBands(screen, {menu.x + 2, menu.y, kCheckColumnWidth, menu.height})) {}

    // The line beside the single check mark, if there is exactly one.
    std::optional<std::size_t> checkedLine() const {
        if (checks.size() != 1) {
            return std::nullopt;
        }
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].top <= checks[0].middle() && checks[0].middle() <= lines[i].bottom) {
                return i;
            }
        }
        return std::nullopt;
    }

    std::vector<Band> lines;
    std::vector<Band> checks;
};

class VantrelOnDisplay : public testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY") || !std::getenv("VANTREL_DISPLAY_READY")) {
            GTEST_SKIP() << "no test display: DISPLAY or VANTREL_DISPLAY_READY is not set "
                            "(scripts/test starts one)";
        }
        if (!std::getenv("VANTREL_TEST_CUPS")) {
            GTEST_SKIP() << "no private CUPS scheduler: VANTREL_TEST_CUPS is not set";
        }
        Launch launch{CopyProgramInto(folder_, kStillSettings),
                      {{"HOME", folder_.file("home")},
                       {"VANTREL_WINDIR", folder_.file("windows")},
                       {"VANTREL_PRINTERS", "cups"},
                       {"VANTREL_TRACE", "1"},
                       {"LPDEST", std::nullopt},
                       {"PRINTER", std::nullopt}},
                      folder_.file("output.txt")};
        if (scheduler_) {
            launch.environment["CUPS_SERVER"] = scheduler_->socket();
        }
        program_ = std::make_unique<RunningProgram>(launch);
        const auto icon = waitForWindow(
            program_->pid(), [](const XWindow& w) { return w.embedded && w.viewable; },
            "the program's icon in the tray host");
        ASSERT_TRUE(icon) << output();
        icon_ = icon->frame;
    }

    std::string output() const { return ReadFile(folder_.file("output.txt")); }

    // What a CUPS program of the same user is told.
    std::vector<std::string> lpstat(const std::string& option) const {
        return testsupport::Lpstat(folder_.file("home"), option);
    }
    std::string defaultPrinter() const { return testsupport::LpstatDefault(folder_.file("home")); }

    std::vector<std::string> viewableIds() const {
        std::vector<std::string> known;
        for (const XWindow& window : windowsOf(program_->pid())) {
            if (window.viewable) {
                known.push_back(window.id);
            }
        }
        return known;
    }

    // Clicks the tray icon with `button` and waits for the menu: a window that was not shown
    // before and is no tooltip (the menu keeps its window from one popup to the next).
    std::optional<XWindow> openMenu(int button) {
        const std::vector<std::string> before = viewableIds();
        moveMouse(icon_.centreX(), icon_.centreY());
        clickMouse(button);
        auto menu = waitForWindow(
            program_->pid(),
            [&](const XWindow& w) {
                return w.viewable && !w.embedded &&
                       w.types.find("_NET_WM_WINDOW_TYPE_TOOLTIP") == std::string::npos &&
                       std::find(before.begin(), before.end(), w.id) == before.end();
            },
            "the tray menu after a click with button " + std::to_string(button));
        // It is painted once two looks at it find the same lines of text, the fixed items at
        // least.
        std::vector<Band> seen;
        if (menu) {
            waitUntil(
                [&] {
                    const std::vector<Band> lines =
                        MenuPicture(takeScreenshot("vantrel-menu-painting"), menu->frame).lines;
                    const bool painted = lines.size() >= kItemsBeforePrinters && lines == seen;
                    seen = lines;
                    return painted;
                },
                "the tray menu painted");
        }
        return menu;
    }

    bool shown(const XWindow& window) const { return isShown(program_->pid(), window.id); }

    TempFolder folder_;
    // The scheduler of the test run, unless a test has one of its own.
    std::unique_ptr<testsupport::PrivateScheduler> scheduler_;
    std::unique_ptr<RunningProgram> program_;
    Rect icon_;
};

TEST_F(VantrelOnDisplay, ItsYellowPrinterIconAndTipAreInTheTray) {
    EXPECT_EQ(output(), kStartTrace);

    // The picture may come a moment after the tray host has taken the icon in.
    int yellow = 0;
    waitUntil(
        [&] {
            yellow = takeScreenshot("vantrel-01-tray-icon-at-start").count(icon_, &Pixel::yellow);
            return yellow * 10 >= icon_.width * icon_.height;
        },
        "the yellow printer in the tray");
    EXPECT_GE(yellow * 10, icon_.width * icon_.height)
        << "too few yellow pixels in the icon at " << icon_.x << "," << icon_.y;

    // Qt shows the tip only as pixels in a tooltip window, whose text X cannot tell.
    moveMouse(icon_.centreX() - 2, icon_.centreY() - 2);
    moveMouse(icon_.centreX(), icon_.centreY());
    const auto tip = waitForWindow(
        program_->pid(),
        [](const XWindow& w) {
            return w.viewable && w.types.find("_NET_WM_WINDOW_TYPE_TOOLTIP") != std::string::npos;
        },
        "the tip shown while the pointer rests on the icon");
    const Screenshot shot = takeScreenshot("vantrel-02-tray-tip");
    ASSERT_TRUE(tip);
    EXPECT_GT(shot.count(tip->frame, &Pixel::dark), 0) << "the tip shows no text";
    EXPECT_LE(std::abs(tip->frame.y - icon_.y), 3 * icon_.height) << "the tip shows by the icon";
    moveMouse(icon_.centreX() - 200, icon_.centreY() + 300);
}

TEST_F(VantrelOnDisplay, TheSplashShowsInTheCentreAndAClickHidesIt) {
    const auto splash = waitForWindow(
        program_->pid(), [](const XWindow& w) { return w.name == "Form1" && w.viewable; },
        "the splash");
    takeScreenshot("vantrel-03-splash-in-the-centre");
    ASSERT_TRUE(splash);
    const Rect screen = screenRect();
    EXPECT_EQ(splash->frame, (Rect{(screen.width - 378) / 2, (screen.height - 199) / 2, 378, 199}));
    EXPECT_TRUE(waitForWindow(
        program_->pid(), [](const XWindow& w) { return w.name == "Vantrel"; },
        "the window that carries the taskbar button \"Vantrel\""));

    moveMouse(splash->frame.centreX(), splash->frame.centreY());
    clickMouse(1);
    waitUntil([&] { return !shown(*splash); }, "the splash hidden after a click on it");
    const Screenshot after = takeScreenshot("vantrel-04-splash-hidden-after-click");
    EXPECT_EQ(after.count(splash->frame, &Pixel::yellow), 0)
        << "the splash's printer picture is still on the screen";
    EXPECT_TRUE(program_->running());
}

TEST_F(VantrelOnDisplay, APrinterChosenInTheTrayMenuBecomesTheDefaultAndShowsChecked) {
    const std::vector<std::string> printers = lpstat("-e");
    ASSERT_GE(printers.size(), 2u) << "the scheduler has too few printers for this test";
    const std::string before = defaultPrinter();
    // The menu knows the default by its name up to the first comma, so a name with a comma
    // would never show checked.
    std::size_t pick = 0;
    while (pick < printers.size() &&
           (printers[pick] == before || printers[pick].find(',') != std::string::npos)) {
        ++pick;
    }
    ASSERT_LT(pick, printers.size());

    const auto menu = openMenu(1);
    ASSERT_TRUE(menu);
    const MenuPicture first(takeScreenshot("vantrel-05-menu-at-the-cursor"), menu->frame);
    EXPECT_EQ(menu->frame.right(), icon_.centreX()) << "the menu's right edge is at the cursor";
    EXPECT_EQ(menu->frame.y, icon_.centreY()) << "the menu's top is at the cursor";
    EXPECT_EQ(first.lines.size(), kItemsBeforePrinters + printers.size())
        << "a line of text for each fixed item and each printer";
    const bool beforeShowsChecked = !before.empty() && before.find(',') == std::string::npos;
    EXPECT_EQ(first.checks.size(), beforeShowsChecked ? 1u : 0u);

    std::vector<std::string> keys(kItemsBeforePrinters + pick + 1, "Down");
    keys.push_back("Return");
    pressKeys(keys);
    waitUntil([&] { return !shown(*menu); }, "the menu closed by Return");
    waitUntil([&] { return defaultPrinter() == printers[pick]; },
              "lpstat -d naming " + printers[pick]);
    // The program tells the others after the scheduler has the new default.
    const std::string told =
        std::string(kStartTrace) + "menu shown\nbroadcast WM_WININICHANGE \"windows\"\n";
    EXPECT_TRUE(waitUntil([&] { return output() == told; }, "the change told to the others"))
        << output();

    const auto again = openMenu(3);
    ASSERT_TRUE(again);
    const MenuPicture second(takeScreenshot("vantrel-06-menu-new-default-checked"), again->frame);
    EXPECT_EQ(second.lines.size(), first.lines.size()) << "no printer listed twice";
    EXPECT_EQ(second.checkedLine(), kItemsBeforePrinters + pick)
        << printers[pick] << " checked, and nothing else";
    pressKeys({"Escape"});
    waitUntil([&] { return !shown(*again); }, "the menu closed by Escape");
}

TEST_F(VantrelOnDisplay, CloseFromTheMenuEndsTheProgramAndTakesItsIconOutOfTheTray) {
    const auto menu = openMenu(1);
    ASSERT_TRUE(menu);
    const MenuPicture picture(takeScreenshot("vantrel-07-menu-before-close"), menu->frame);
    ASSERT_FALSE(picture.lines.empty());
    moveMouse(menu->frame.centreX(), picture.lines[0].middle() + 3);
    moveMouse(menu->frame.centreX(), picture.lines[0].middle());
    clickMouse(1);

    const auto status = program_->waitForExit(std::chrono::seconds(10));
    ASSERT_TRUE(status) << "the program still runs 10 s after Close";
    EXPECT_EQ(*status, 0) << output();
    EXPECT_EQ(
        output(),
        std::string(kStartTrace) +
            "menu shown\ntray delete hwnd=2 id=0 flags=7 icon=MAINICON tip=\"Change printer\" "
            "-> 1\nexit 0\n");
    EXPECT_EQ(ReadFile(folder_.file("bin/vantrel.INI")), kStillSettings)
        << "an existing settings file is left as it was";
    waitUntil(
        [&] {
            return takeScreenshot("vantrel-08-tray-after-close").count(icon_, &Pixel::yellow) == 0;
        },
        "the icon gone from the tray");
}

// The program on a scheduler of the test's own, which the test freezes.
class VantrelOnDisplayWithItsOwnScheduler : public VantrelOnDisplay {
protected:
    void SetUp() override {
        if (std::getenv("VANTREL_TEST_CUPS")) {
            scheduler_ = std::make_unique<testsupport::PrivateScheduler>();
        }
        VantrelOnDisplay::SetUp();
    }
};

TEST_F(VantrelOnDisplayWithItsOwnScheduler, AClickWithAFrozenSchedulerOpensTheMenuWithoutPrinters) {
    scheduler_->freeze();
    // openMenu waits 10 s for the menu, five times what a click may take.
    const auto menu = openMenu(1);
    ASSERT_TRUE(menu);
    const MenuPicture frozen(takeScreenshot("vantrel-09-menu-with-a-frozen-scheduler"),
                             menu->frame);
    EXPECT_EQ(frozen.lines.size(), kItemsBeforePrinters) << "the fixed items only";
    pressKeys({"Escape"});
    waitUntil([&] { return !shown(*menu); }, "the menu closed by Escape");

    scheduler_->thaw();
    const auto again = openMenu(1);
    ASSERT_TRUE(again);
    const MenuPicture live(takeScreenshot("vantrel-10-menu-when-the-scheduler-answers-again"),
                           again->frame);
    EXPECT_EQ(live.lines.size(), kItemsBeforePrinters + 5) << "the scheduler's five printers";
    pressKeys({"Escape"});
    waitUntil([&] { return !shown(*again); }, "the menu closed by Escape");
    EXPECT_EQ(output(), std::string(kStartTrace) + "menu shown\nmenu shown\n");
}

}  // namespace
}  // namespace vantrel_test
