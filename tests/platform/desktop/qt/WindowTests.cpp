/*
 * Shows sample windows on a real X display and checks them from outside: by the pixels of a
 * screenshot, by the properties the X server holds and by mouse clicks at screen positions. The
 * fixture shows a window and waits until it is exposed, as the X server and window manager work at
 * their own pace. Positions in the tests are relative to the window; the window's place on the
 * screen is added before a pixel is read or a click is sent. Clicks come back through a recorder,
 * which tells those on a control from those on the window itself.
 */
#include <QFontMetrics>
#include <QWindow>
#include <string>
#include <vector>

#include "DisplayTest.h"
#include "SampleDesigns.h"
#include "XWindows.h"

namespace desktop::qt::testing {
namespace {

constexpr std::uint32_t kBlack = 0xFF000000;

using samples::aboutWindow;
using samples::hpglFilesWindow;
using samples::kAboutPanel;
using samples::kDoneLabel;
using samples::kFileField;
using samples::kIconFill;
using samples::kIconFrame;
using samples::kLogoFill;
using samples::kLogoFrame;

// The callbacks from events() hold a pointer to this object, so it must stay in place and outlive
// the window that uses them. The tests declare it before the window, which is therefore destroyed
// first.
struct Recorder {
    std::vector<std::size_t> clicks;
    int windowClicks = 0;

    WindowEvents events() {
        return {[this](std::size_t control) { clicks.push_back(control); },
                [this] { ++windowClicks; },
                {}};
    }
};

class WindowTest : public DisplayTest {
protected:
    // The widget is looked up again on each try, since it is found by its name among the top-level
    // widgets. The exception stops the test before a null widget could be turned into a reference.
    QWidget& showAndWait(Window& window, const QString& name) {
        window.show();
        QWidget* widget = nullptr;
        waitUntil(
            [&] {
                widget = topLevelNamed(name);
                return exposed(widget);
            },
            "window " + name.toStdString() + " shown");
        if (!widget) {
            throw std::runtime_error("no window " + name.toStdString());
        }
        return *widget;
    }

    // Clicks at a point of the window's client area and waits for one report.
    void clickAndWait(QWidget& widget, QPoint client, Recorder& recorder) {
        // Both kinds of click are added up, so the wait also ends when the click reaches the wrong
        // receiver, and the caller's comparison then shows which one. Taking the count before the
        // click lets the recorder hold older clicks.
        const std::size_t before =
            recorder.clicks.size() + static_cast<std::size_t>(recorder.windowClicks);
        click(widget.mapToGlobal(client));
        waitUntil(
            [&] {
                return recorder.clicks.size() + static_cast<std::size_t>(recorder.windowClicks) >
                       before;
            },
            "a click reported");
    }
};

// Forces the alpha byte to FF, so that the result can be compared with opaque constants such as
// kBlack whatever alpha the screenshot carries.
QRgb pixel(const QImage& image, QPoint at) {
    return image.pixel(at) | 0xFF000000u;
}

// Dark pixels inside a control's bounds on the screen, where the window stands at `origin`.
int darkPixels(const QImage& screen, QPoint origin, const Rect& bounds) {
    int dark = 0;
    for (int y = bounds.top; y < bounds.top + bounds.height; ++y) {
        // The right and bottom ends are exclusive: a control with left 80 and width 10 covers x
        // from 80 to 89.
        for (int x = bounds.left; x < bounds.left + bounds.width; ++x) {
            // Grey runs from 0 for black to 255 for white. The limit of 96 takes in the body of
            // dark letters and leaves out the pale pixels that smoothing puts at their edges.
            dark += qGray(pixel(screen, origin + QPoint(x, y))) < 96 ? 1 : 0;
        }
    }
    return dark;
}

TEST_F(WindowTest, AboutWindowIsBorderlessOffTheTaskbarAndDrawnAsDesigned) {
    Recorder recorder;
    const WindowSpec spec = aboutWindow();
    auto window = desktop->createWindow(spec, recorder.events());
    EXPECT_FALSE(window->visible());
    QWidget& widget = showAndWait(*window, "Form1");

    const QRect placed = serverGeometry(widget);
    EXPECT_NE(windowProperty(widget, "_NET_WM_WINDOW_TYPE").find("_NET_WM_WINDOW_TYPE_UTILITY"),
              std::string::npos)
        << "a window of the program other than the application's must not get a taskbar entry";

    const QImage screen = screenshot("about-window");
    const QPoint o = placed.topLeft();
    struct Expected {
        QPoint at;
        std::uint32_t colour;
        const char* what;
    };
    // The points stand in pairs on both sides of an edge, so a shift of one pixel shows. The
    // window is 378 by 199: the border takes x 0 to 2 and 375 to 377, and the panel starts at 3.
    // The logo runs from 8,8 to 100,71, which makes 93 by 64 pixels, and the icon from 320,8 to
    // 351,39, which makes 32 by 32.
    const Expected expected[] = {
        {{0, 0}, kBlack, "border, outer corner"},
        {{2, 100}, kBlack, "border, left, third pixel"},
        {{377, 198}, kBlack, "border, lower right corner"},
        {{375, 100}, kBlack, "border, right, third pixel"},
        {{3, 100}, kAboutPanel, "panel just inside the border"},
        {{374, 195}, kAboutPanel, "panel just inside the lower right of the border"},
        {{8, 8}, kLogoFrame, "logo, top left pixel"},
        {{100, 71}, kLogoFrame, "logo, bottom right pixel"},
        {{50, 40}, kLogoFill, "logo, inside"},
        {{101, 72}, kAboutPanel, "panel past the logo"},
        {{320, 8}, kIconFrame, "icon, top left pixel"},
        {{336, 24}, kIconFill, "icon, inside"},
        {{351, 39}, kIconFrame, "icon, bottom right pixel"},
    };
    for (const Expected& e : expected) {
        EXPECT_EQ(pixel(screen, o + e.at), e.colour)
            << e.what << " at " << e.at.x() << "," << e.at.y();
    }
    // Every label draws dark text on the white panel, inside its own bounds.
    for (std::size_t i = 0; i < spec.controls.size(); ++i) {
        const ControlSpec& c = spec.controls[i];
        if (c.kind == ControlKind::Label) {
            // A count and not an exact picture, because the shapes of the letters depend on the
            // font installed.
            EXPECT_GT(darkPixels(screen, o, c.bounds), 20) << c.name << " shows no text";
        }
    }
}

TEST_F(WindowTest, ClicksOnTheAboutWindowReachTheControlUnderTheMouse) {
    Recorder recorder;
    auto window = desktop->createWindow(aboutWindow(), recorder.events());
    QWidget& widget = showAndWait(*window, "Form1");
    // The control is its index in the window's list of controls, the number that the click
    // callback is given.
    struct Case {
        QPoint at;
        std::size_t control;
    };
    const Case cases[] = {
        {{40, 30}, 1},    // Image1
        {{150, 15}, 2},   // Label1
        {{335, 20}, 3},   // Image2
        {{60, 175}, 10},  // Label8
        {{365, 140}, 0},  // Panel1, where no other control lies
        {{1, 1}, 0},      // Panel1's border
    };
    for (const Case& c : cases) {
        // Cleared for each case, so the list must hold exactly the one control under the mouse.
        // The count of window clicks is left alone and covers all the cases at the end.
        recorder.clicks.clear();
        clickAndWait(widget, c.at, recorder);
        EXPECT_EQ(recorder.clicks, std::vector<std::size_t>{c.control})
            << "click at " << c.at.x() << "," << c.at.y();
    }
    EXPECT_EQ(recorder.windowClicks, 0) << "the panel covers the whole window";
    EXPECT_TRUE(window->visible()) << "the window itself does nothing on a click";
}

// Once nothing but the tray would be left on the screen, a hidden window gives up its native
// window; the window comes back as it was, with what it was told meanwhile.
TEST_F(WindowTest, AHiddenWindowLetsGoOfWhatItHeldAndShowsAgainAsItWas) {
    Recorder recorder;
    const WindowSpec spec = aboutWindow();
    auto window = desktop->createWindow(spec, recorder.events());
    QWidget& widget = showAndWait(*window, "Form1");
    window->hide();
    // Qt clears this attribute when the native window is destroyed. The QWidget itself stays,
    // which is why the reference is still good here and is compared with the one found after the
    // second show.
    waitUntil([&] { return !widget.testAttribute(Qt::WA_WState_Created); },
              "the hidden window's native window given back");
    EXPECT_FALSE(window->visible());

    // Set while there is no native window, so the text has to be kept by the window and drawn when
    // it is shown again.
    window->setControlText(2, "Vantrel 3");
    QWidget& again = showAndWait(*window, "Form1");
    EXPECT_EQ(&again, &widget);
    // The place is asked for again, since the new native window need not stand where the old one
    // did.
    const QImage screen = screenshot("about-window-again");
    const QPoint o = serverGeometry(widget).topLeft();
    EXPECT_GT(darkPixels(screen, o, spec.controls[2].bounds), 20) << "Label1 shows no text";
    clickAndWait(widget, {150, 15}, recorder);
    EXPECT_EQ(recorder.clicks, std::vector<std::size_t>{2});
}

TEST_F(WindowTest, HpglWindowCarriesItsCaptionAndSizesItsLabelByItsFont) {
    auto window = desktop->createWindow(hpglFilesWindow(), {});
    QWidget& widget = showAndWait(*window, "Form2");
    EXPECT_NE(windowProperty(widget, "WM_NAME").find("\"Fix HPGL files\""), std::string::npos);
    window->setControlText(kFileField, "BOARD.HGL");
    const QFontMetrics metrics(widget.font());
    window->setControlText(kDoneLabel, "DONE!");
    // The label keeps its corner at 80,56 and is as wide as its text in the window's font. Its
    // height is at least 16: a font 14 high gives 16, one 19 high gives 19.
    EXPECT_EQ(window->controlBounds(kDoneLabel),
              (Rect{80, 56, metrics.horizontalAdvance("DONE!"), std::max(16, metrics.height())}));
    screenshot("hpgl-window");
}

}  // namespace
}  // namespace desktop::qt::testing
