/*
 * Checks the windows of the headless desktop through three views: the transcript, the state the
 * desktop keeps for each window, and the events the host receives. Tests either call the window
 * directly or let run() play script lines against it, with WindowOnScript joining a desktop, a
 * window and an event log. The transcript follows what a user could see, so changes to a hidden
 * window alter its state without leaving a line.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SampleDesigns.h"
#include "desktop/headless/HeadlessDesktop.h"
#include "desktop/headless/ScriptError.h"

namespace desktop::headless {
namespace {

using samples::aboutWindow;
using samples::hpglFilesWindow;
using samples::kDoneLabel;
using samples::kFileLabel;

// A window whose events are logged, on a desktop built on a script.
struct WindowOnScript {
    // The callbacks capture this object's address, so it must not be copied or moved once built.
    // The window is created here but left hidden; a test that needs it on the screen calls show()
    // itself.
    explicit WindowOnScript(std::string script, WindowSpec spec = aboutWindow())
        : desktop(std::move(script)) {
        WindowEvents logged;
        logged.clicked = [this](std::size_t control) {
            events.push_back("clicked " + std::to_string(control));
        };
        logged.clickedOnWindow = [this] { events.push_back("clicked window"); };
        logged.closeRequested = [this] { events.push_back("close"); };
        window = desktop.createWindow(spec, std::move(logged));
    }

    HeadlessDesktop desktop;
    std::unique_ptr<Window> window;
    std::vector<std::string> events;
};

TEST(HeadlessWindow, CentredWindowShowsAndHidesOnceEach) {
    WindowOnScript form("");
    form.window->show();
    form.window->show();
    form.window->hide();
    form.window->hide();

    // The second show and the second hide leave no line. The place comes from a 1024x768 screen:
    // (1024 - 378) / 2 = 323, and (768 - 199) / 2 = 284 with the half dropped.
    EXPECT_EQ(form.desktop.transcript(),
              "window Form1 show 323,284 378x199 \"Form1\"\n"
              "window Form1 hide\n");
    EXPECT_FALSE(form.window->visible());
    EXPECT_EQ(form.window->position(), (Point{323, 284}));
}

TEST(HeadlessWindow, CentresOnTheConfiguredScreen) {
    HeadlessDesktop desktop("", Options{.screen = {800, 600}});
    auto window = desktop.createWindow(aboutWindow(), {});
    // The window is never shown, so its place must be settled at creation: (800 - 378) / 2 = 211,
    // and (600 - 199) / 2 = 200 with the half dropped.
    EXPECT_EQ(window->position(), (Point{211, 200}));
}

TEST(HeadlessWindow, DialogAtItsPositionKeepsItsOuterSize) {
    WindowSpec spec = hpglFilesWindow();
    // The quotes in the title must come out escaped, or the end of the quoted text in the
    // transcript would be ambiguous.
    spec.text = "Fix \"HPGL\" files";
    spec.position = {40, 50};
    WindowOnScript form("", spec);
    form.window->show();
    form.window->moveTo({60, 70});
    form.window->hide();
    // Made while hidden, this move writes no line, but the frame kept by the desktop must follow
    // it.
    form.window->moveTo({10, 20});

    EXPECT_EQ(form.desktop.transcript(),
              "window Form2 show 40,50 400x180 \"Fix \\\"HPGL\\\" files\"\n"
              "window Form2 move 60,70\n"
              "window Form2 hide\n");
    EXPECT_EQ(form.desktop.window("Form2")->frame, (Rect{10, 20, 400, 180}));
}

TEST(HeadlessWindow, TextChangesAreWrittenOnlyWhileShownAndOnlyWhenTheyChange) {
    WindowOnScript form("", hpglFilesWindow());
    form.window->setControlText(kDoneLabel, "hidden");
    form.window->show();
    // Three cases in a row: a text set while hidden is stored without a line, the same text set
    // again while shown changes nothing, and only the new text is written.
    form.window->setControlText(kDoneLabel, "hidden");
    form.window->setControlText(kDoneLabel, "DONE!");

    EXPECT_EQ(form.desktop.transcript(),
              "window Form2 show 200,200 400x180 \"Fix HPGL files\"\n"
              "text Form2.Label2 \"DONE!\"\n");
    EXPECT_EQ(form.desktop.window("Form2")->controlTexts,
              (std::vector<std::string>{"Select Files", "Process Files", "", "Processing file ",
                                        "DONE!"}));
    EXPECT_THROW(form.window->setControlText(5, "x"), std::out_of_range);
}

TEST(HeadlessWindow, AutoSizedLabelFollowsItsTextAndKeepsItsDesignWidthWhenEmpty) {
    WindowOnScript form("", hpglFilesWindow());
    EXPECT_EQ(form.window->controlBounds(kDoneLabel), (Rect{80, 56, 4, 16}));
    form.window->setControlText(kDoneLabel, "DONE!");
    // Five characters take 40 pixels, 8 for each, while the corner and the height stay. Without
    // text the label falls back to its design width of 4 instead of shrinking to 0.
    EXPECT_EQ(form.window->controlBounds(kDoneLabel), (Rect{80, 56, 40, 16}));
    form.window->setControlText(kDoneLabel, "");
    EXPECT_EQ(form.window->controlBounds(kDoneLabel), (Rect{80, 56, 4, 16}));
    form.window->setControlText(kFileLabel, "a label that is not auto-sized keeps its size");
    EXPECT_EQ(form.window->controlBounds(kFileLabel), (Rect{56, 32, 101, 16}));
}

TEST(HeadlessWindow, ClicksOnWhatIsNotThereAreScriptErrors) {
    struct Case {
        std::string script;
        // Says whether the window is shown before the script runs. The hidden cases need it to
        // stay hidden; the others show it, so that the name is the only thing wrong.
        bool shown;
        std::string message;
    };
    const std::vector<Case> cases{
        {"click Form1", false, "script line 1: the window is hidden: click Form1"},
        {"close Form1", false, "script line 1: the window is hidden: close Form1"},
        {"click Form1.Label9", true,
         "script line 1: the window has no control of this name: click Form1.Label9"},
        {"click Form3.Label2", true, "script line 1: no window has this name: click Form3.Label2"},
    };
    for (const Case& c : cases) {
        WindowOnScript form(c.script);
        if (c.shown) {
            form.window->show();
        }
        try {
            form.desktop.run();
            ADD_FAILURE() << c.script << " ran";
        } catch (const ScriptError& error) {
            EXPECT_EQ(error.what(), c.message);
        }
        // A line that fails must not reach the host as an event either.
        EXPECT_TRUE(form.events.empty()) << c.script;
    }
}

TEST(HeadlessWindow, HandlerMayDestroyItsWindow) {
    HeadlessDesktop desktop("click Form1\nclick Form1\n");
    std::unique_ptr<Window> window;
    WindowEvents events;
    // Destroys the window from inside its own click. The first script line must still finish
    // normally, and the second then finds no window of that name.
    events.clickedOnWindow = [&] { window.reset(); };
    window = desktop.createWindow(aboutWindow(), std::move(events));
    window->show();

    try {
        desktop.run();
        ADD_FAILURE() << "the second click found a destroyed window";
    } catch (const ScriptError& error) {
        // Lines count from 1, so 2 proves that the error came from the second click and not from
        // the one that destroyed the window.
        EXPECT_EQ(error.lineNumber(), 2);
    }
    EXPECT_FALSE(desktop.window("Form1"));
}

TEST(HeadlessWindow, WindowOutlivingItsDesktopStillWorks) {
    auto desktop = std::make_unique<HeadlessDesktop>("");
    auto window = desktop->createWindow(hpglFilesWindow(), {});
    // From here on the window has no desktop behind it. Showing it, changing its text and
    // measuring the label must work from what the window itself keeps or shares.
    desktop.reset();
    window->show();
    window->setControlText(kDoneLabel, "DONE!");
    EXPECT_TRUE(window->visible());
    EXPECT_EQ(window->controlBounds(kDoneLabel).width, 40);
}

}  // namespace
}  // namespace desktop::headless
