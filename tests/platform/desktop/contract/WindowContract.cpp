// Windows and their controls, the taskbar button and the cursor.

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "DesktopContract.h"
#include "SampleDesigns.h"

namespace desktop::contract {
namespace {

using samples::aboutWindow;
using samples::hpglFilesWindow;
using samples::kDoneLabel;
using samples::kFileField;
using samples::kFileLabel;
using samples::kProcessButton;
using samples::kSelectButton;

// Writes the three kinds of event into one log, so that a test can compare what came and in which
// order. The callbacks keep a pointer to this object, so it must stay where it is and outlive the
// window that holds them.
struct Recorder {
    std::vector<std::string> log;

    WindowEvents events() {
        return {[this](std::size_t index) { log.push_back("control " + std::to_string(index)); },
                [this] { log.push_back("window"); }, [this] { log.push_back("close"); }};
    }
};

TYPED_TEST(DesktopContract, WindowStartsHiddenAndShowsWhereItsDesignPutsIt) {
    auto& user = this->driver;
    const Size screen = this->desktop().screenSize();
    auto about = this->desktop().createWindow(aboutWindow(), {});
    auto files = this->desktop().createWindow(hpglFilesWindow(), {});
    EXPECT_FALSE(about->visible());
    // The driver reads the screen itself, so an empty result shows that creating a window puts
    // nothing there, whatever visible() says.
    EXPECT_EQ(user.frameOf("Form1"), std::nullopt);

    about->show();
    files->show();
    EXPECT_TRUE(about->visible());
    // The integer division drops half a pixel: on a 1024x768 screen the window stands at (1024 -
    // 378) / 2 = 323 and (768 - 199) / 2 = 284, not 284.5.
    const Rect middle{(screen.width - 378) / 2, (screen.height - 199) / 2, 378, 199};
    EXPECT_TRUE(user.eventually([&] { return user.frameOf("Form1") == middle; },
                                "the About window in the middle of the screen"));
    EXPECT_EQ(about->position(), (Point{middle.left, middle.top}));
    EXPECT_TRUE(user.eventually(
        [&] {
            return user.frameOf("Form2") == Rect{200, 200, 400, 180};
        },
        "the dialog at its position with its outer size"));
    EXPECT_EQ(files->position(), (Point{200, 200}));

    about->hide();
    EXPECT_FALSE(about->visible());
    EXPECT_TRUE(user.eventually([&] { return !user.frameOf("Form1"); }, "the About window hidden"));
    EXPECT_TRUE(user.frameOf("Form2")) << "hiding one window leaves the other";
}

TYPED_TEST(DesktopContract, WindowMovedWhileShownOrHiddenStandsAtItsNewPlace) {
    auto& user = this->driver;
    auto window = this->desktop().createWindow(hpglFilesWindow(), {});
    window->show();
    window->moveTo({260, 230});
    // position() must give the new place at once, while the frame on the screen may follow later
    // and is therefore polled.
    EXPECT_EQ(window->position(), (Point{260, 230}));
    EXPECT_TRUE(user.eventually(
        [&] {
            return user.frameOf("Form2") == Rect{260, 230, 400, 180};
        },
        "the window at 260,230"));

    window->hide();
    // Nothing on the screen can show this move yet. position() must report it all the same, and
    // the next show() must use it rather than the place where the window last stood.
    window->moveTo({100, 120});
    EXPECT_EQ(window->position(), (Point{100, 120}));
    window->show();
    EXPECT_TRUE(user.eventually(
        [&] {
            return user.frameOf("Form2") == Rect{100, 120, 400, 180};
        },
        "the window shown again at 100,120"));
}

TYPED_TEST(DesktopContract, ClicksOnControlsTheWindowAndItsCloseBoxReachTheHost) {
    auto& user = this->driver;
    const WindowSpec spec = hpglFilesWindow();
    Recorder recorder;
    auto window = this->desktop().createWindow(spec, recorder.events());
    window->show();
    std::vector<std::string> expected;
    // Adds an event to the expected log and waits until the host has logged as many. Only the
    // number counts here: after the second click it waits for two entries, whatever they say. A
    // wrong or surplus entry is caught by the comparison of the whole logs at the end.
    const auto reported = [&](const std::string& what) {
        expected.push_back(what);
        return user.eventually([&] { return recorder.log.size() >= expected.size(); }, what);
    };
    // The field and the label must report clicks just as the buttons do, each with its index in
    // the spec's list of controls.
    for (std::size_t index : {kSelectButton, kProcessButton, kFileField, kFileLabel}) {
        user.click(spec, index);
        EXPECT_TRUE(reported("control " + std::to_string(index)));
    }
    user.click(spec, std::nullopt);
    EXPECT_TRUE(reported("window"));
    user.pressCloseBox(spec);
    EXPECT_TRUE(reported("close"));
    // A second report of the same click or close would arrive after the waits above have ended.
    // This pause gives it time to get into the log before the exact comparison.
    user.letTimePass(std::chrono::milliseconds(100));
    EXPECT_EQ(recorder.log, expected);
    EXPECT_TRUE(window->visible()) << "the host decides what a close request does";
    EXPECT_TRUE(user.frameOf("Form2"));
}

TYPED_TEST(DesktopContract, ControlsShowTheirTextsAndAnAutoSizedLabelFollowsItsText) {
    auto& user = this->driver;
    const WindowSpec spec = hpglFilesWindow();
    auto window = this->desktop().createWindow(spec, {});
    // This text is set before anything is on the screen and must still be there once the window
    // shows. Its trailing blank is part of the text and has to come back with it.
    window->setControlText(kFileLabel, "R&D file ");
    window->show();
    EXPECT_TRUE(user.eventually([&] { return user.frameOf("Form2").has_value(); }, "shown"));
    window->setControlText(kFileField, "BOARD.HGL");
    window->setControlText(kSelectButton, "Select & Go");
    EXPECT_EQ(user.controlText(spec, kFileLabel), "R&D file ") << "set while hidden";
    EXPECT_EQ(user.controlText(spec, kFileField), "BOARD.HGL");
    EXPECT_EQ(user.controlText(spec, kSelectButton), "Select & Go") << "an & is shown as it is";
    EXPECT_EQ(window->controlBounds(kFileLabel), spec.controls[kFileLabel].bounds)
        << "a label that does not size itself keeps its design";

    const Rect designed = spec.controls[kDoneLabel].bounds;
    EXPECT_EQ(window->controlBounds(kDoneLabel).width, designed.width);
    window->setControlText(kDoneLabel, "DONE!");
    // The bounds are read again after each change, because setting the text resizes the label. The
    // widths are only compared with each other, since the exact number of pixels depends on the
    // desktop's font.
    const Rect shortText = window->controlBounds(kDoneLabel);
    window->setControlText(kDoneLabel, "DONE! DONE!");
    const Rect longText = window->controlBounds(kDoneLabel);
    EXPECT_EQ(user.controlText(spec, kDoneLabel), "DONE! DONE!");
    // The label grows to the right and keeps its top left corner.
    EXPECT_EQ((Point{shortText.left, shortText.top}), (Point{designed.left, designed.top}));
    EXPECT_GT(shortText.width, designed.width);
    EXPECT_GT(longText.width, shortText.width);
    window->setControlText(kDoneLabel, "");
    EXPECT_EQ(window->controlBounds(kDoneLabel).width, designed.width)
        << "an empty auto-sized label keeps the width of its design";
}

TYPED_TEST(DesktopContract, AControlThatIsNotThereIsTheCallersFault) {
    auto window = this->desktop().createWindow(hpglFilesWindow(), {});
    // The design has five controls, numbered 0 to 4, so 5 is the first index past the end.
    EXPECT_THROW(window->setControlText(5, "x"), std::out_of_range);
    EXPECT_THROW(window->controlBounds(5), std::out_of_range);
}

TYPED_TEST(DesktopContract, AClickHandlerMayDestroyItsWindow) {
    auto& user = this->driver;
    const WindowSpec spec = hpglFilesWindow();
    std::unique_ptr<Window> window;
    bool clicked = false;
    WindowEvents events;
    // The window is destroyed while its own click is still being delivered. It may own the copy of
    // this handler that is running, so the flag is set first and no capture is touched after the
    // reset.
    events.clicked = [&](std::size_t) {
        clicked = true;
        window.reset();
    };
    window = this->desktop().createWindow(spec, events);
    window->show();
    user.click(spec, kSelectButton);
    EXPECT_TRUE(user.eventually([&] { return clicked; }, "the click reported"));
    EXPECT_TRUE(user.eventually([&] { return !user.frameOf("Form2"); }, "the window gone"));
}

TYPED_TEST(DesktopContract, TaskbarButtonShowsItsTitleUntilHidden) {
    auto& user = this->driver;
    const Image icon = solidPicture("MAINICON", 0xFFF0D000);
    // Show and hide are each called twice to pin down that a repeated call is accepted. The last
    // show checks that a hidden button can come back.
    this->desktop().showTaskbarButton("Vantrel", icon);
    this->desktop().showTaskbarButton("Vantrel", icon);
    // A missing button compares unequal to the title, so the wait simply goes on until the button
    // is there.
    EXPECT_TRUE(user.eventually([&] { return user.taskbarButton() == "Vantrel"; },
                                "the taskbar button \"Vantrel\""));
    this->desktop().hideTaskbarButton();
    this->desktop().hideTaskbarButton();
    EXPECT_TRUE(user.eventually([&] { return !user.taskbarButton(); }, "the taskbar button gone"));
    this->desktop().showTaskbarButton("Vantrel", icon);
    EXPECT_TRUE(user.eventually([&] { return user.taskbarButton() == "Vantrel"; },
                                "the taskbar button back"));
}

TYPED_TEST(DesktopContract, CursorIsWhereThePointerWasMoved) {
    auto& user = this->driver;
    // With two different points, a pointer that already stood at one of them, or a position that
    // never changes, cannot pass both rounds.
    for (const Point at : {Point{10, 20}, Point{700, 500}}) {
        user.moveCursor(at);
        EXPECT_TRUE(
            user.eventually([&] { return this->desktop().cursorPosition() == at; },
                            "the cursor at " + std::to_string(at.x) + "," + std::to_string(at.y)));
    }
}

}  // namespace
}  // namespace desktop::contract
