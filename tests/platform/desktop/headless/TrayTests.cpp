/*
 * Feeds scripts to a headless desktop and checks what the tray, session and reopen handlers
 * receive and what the transcript records. The script goes in with the constructor but takes
 * effect only in run(), so a test adds its icons and handlers in between. Mouse events are
 * flattened to strings by describe(), which lets a whole sequence be compared as one list. A line
 * that cannot be carried out comes out of run() as a ScriptError.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "desktop/headless/HeadlessDesktop.h"
#include "desktop/headless/ScriptError.h"

namespace desktop::headless {
namespace {

// The enum values index the arrays directly, so the words must stand in the order in which
// MouseButton and TrayAction declare their values. A value beyond the last word would read past
// the array.
std::string describe(MouseButton button, TrayAction action) {
    const char* buttons[] = {"left", "right", "middle"};
    const char* actions[] = {"press", "release", "dblclick", "move"};
    return std::string(actions[static_cast<int>(action)]) + " " + buttons[static_cast<int>(button)];
}

// One pixel is enough, since the tests tell pictures apart by name only.
Image picture(std::string name) {
    return Image{std::move(name), 1, 1, {0xff000000u}};
}

TEST(HeadlessTray, ScriptActionsReachTheNewestIconAsAShellReportsThem) {
    HeadlessDesktop desktop(
        "cursor 1000 760\ntray dblclick right\ntray click middle\ntray press left\n"
        "tray release left\ntray move\n");
    std::vector<std::string> older;
    std::vector<std::string> newest;
    // Both icons are held until the end of the test, because an icon leaves the tray when its
    // object is destroyed.
    auto first = desktop.addTrayIcon(
        picture("MAINICON"), "Change printer",
        {[&](MouseButton b, TrayAction a) { older.push_back(describe(b, a)); }});
    auto second = desktop.addTrayIcon(picture("DAY5"), "5", {[&](MouseButton b, TrayAction a) {
                                          newest.push_back(describe(b, a));
                                          Point at = desktop.cursorPosition();
                                          // This is checked on every event, so the position set by
                                          // the script's first line must hold through all of them.
                                          EXPECT_EQ(at, (Point{1000, 760}));
                                      }});
    desktop.run();
    EXPECT_TRUE(older.empty());
    // Five tray lines make nine events: the double click gives four (press, release, dblclick,
    // release), the click two, and press, release and move one each. A move names no button in the
    // script and arrives as left.
    EXPECT_EQ(newest, (std::vector<std::string>{"press right", "release right", "dblclick right",
                                                "release right", "press middle", "release middle",
                                                "press left", "release left", "move left"}));
}

TEST(HeadlessTray, IconsAreKeptButNotWritten) {
    HeadlessDesktop desktop("");
    auto icon = desktop.addTrayIcon(picture("MAINICON"), "Change printer", {});
    {
        // The inner scope ends this icon's life, which takes it out of the list: two icons inside,
        // one after.
        auto other = desktop.addTrayIcon(picture("DAY1"), "1", {});
        icon->update(picture("DAY31"), "31");
        EXPECT_EQ(desktop.trayIcons().size(), 2u);
    }
    ASSERT_EQ(desktop.trayIcons().size(), 1u);
    EXPECT_EQ(desktop.trayIcons()[0].picture, "DAY31");
    EXPECT_EQ(desktop.trayIcons()[0].tip, "31");
    EXPECT_EQ(desktop.transcript(), "");
}

TEST(HeadlessTray, HandlerMayShiftTheIconDuringADoubleClick) {
    HeadlessDesktop desktop("tray dblclick left\n");
    std::vector<std::string> seen;
    std::unique_ptr<TrayIcon> icon;
    // The handler is a named std::function held by reference, so that it can hand itself to the
    // icon that replaces the first one.
    std::function<void(MouseButton, TrayAction)> mouse = [&](MouseButton b, TrayAction a) {
        seen.push_back(describe(b, a));
        // The second event is the release of the first click. The fourth is a release too, but by
        // then four events are logged, so the icon is replaced only once.
        if (a == TrayAction::Release && seen.size() == 2) {
            // The old icon goes before the new one is added, so there are never two. The two
            // events still due from the same script line must reach the new icon.
            icon.reset();
            icon = desktop.addTrayIcon(picture("MAINICON"), "Change printer", {mouse});
        }
    };
    icon = desktop.addTrayIcon(picture("MAINICON"), "Change printer", {mouse});
    desktop.run();
    EXPECT_EQ(seen, (std::vector<std::string>{"press left", "release left", "dblclick left",
                                              "release left"}));
}

TEST(HeadlessTray, ActionsWithoutAnIconOrWithBadWordsAreScriptErrors) {
    // No icon exists in any of these cases, yet only the first complains of that: the words of a
    // line are checked before the icon is looked up. In the last case 1024 is one past the last
    // column, 1023, of a screen 1024 wide.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"tray click left", "script line 1: no tray icon is there: tray click left"},
        {"tray click", "script line 1: wrong number of arguments: tray click"},
        {"tray tap left", "script line 1: unknown tray action: tray tap left"},
        {"tray click thumb", "script line 1: unknown mouse button: tray click thumb"},
        {"cursor 1024 0", "script line 1: number out of range: cursor 1024 0"},
    };
    for (const auto& [line, message] : cases) {
        // The desktop is built outside the try block, so a bad line must be reported by run() and
        // not by the constructor.
        HeadlessDesktop desktop(line + "\n");
        try {
            desktop.run();
            ADD_FAILURE() << line << " ran";
        } catch (const ScriptError& error) {
            EXPECT_EQ(error.what(), message);
        }
    }
}

TEST(HeadlessDesktopEffects, TaskbarRecordsEndSessionAndReopenAreWritten) {
    HeadlessDesktop desktop("endsession\nendsession\nreopen\n");
    desktop.showTaskbarButton("Vantrel", picture("MAINICON"));
    desktop.showTaskbarButton("Vantrel", picture("MAINICON"));
    EXPECT_EQ(desktop.taskbarButton(), "Vantrel");
    desktop.hideTaskbarButton();
    desktop.hideTaskbarButton();
    EXPECT_EQ(desktop.taskbarButton(), std::nullopt);
    desktop.record("tray add \"Change printer\"");
    // The handler flips this on each call, so the first request is granted and the second refused,
    // which puts both answers into the transcript.
    bool mayEnd = false;
    desktop.setEndSessionHandler([&] {
        mayEnd = !mayEnd;
        return mayEnd;
    });
    desktop.setReopenHandler([&] { desktop.record("shown again"); });
    desktop.run();
    EXPECT_EQ(desktop.transcript(),
              "taskbar show \"Vantrel\"\n"
              "taskbar hide\n"
              "tray add \"Change printer\"\n"
              "> endsession\nendsession -> yes\n"
              "> endsession\nendsession -> no\n"
              "> reopen\nshown again\n");
}

}  // namespace
}  // namespace desktop::headless
