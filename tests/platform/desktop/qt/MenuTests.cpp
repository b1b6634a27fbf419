#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Commands.h"
#include "DisplayTest.h"
#include "OwnDisplay.h"
#include "SampleDesigns.h"
#include "XWindows.h"

namespace desktop::qt::testing {
namespace {

using samples::framedPicture;
using samples::item;
using samples::separator;
using samples::trayMenu;

QMenu* openMenu() {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    return exposed(menu) ? menu : nullptr;
}

class MenuTest : public DisplayTest {
protected:
    // Opens the menu and, once it is on the screen, runs `act` on it from inside the loop.
    std::optional<std::size_t> popUp(Point at, MenuAlignment alignment,
                                     std::function<void(QMenu&)> act,
                                     const std::vector<MenuEntry>& entries = trayMenu()) {
        bool acted = false;
        WhileModal driver(*desktop, [&] {
            QMenu* menu = openMenu();
            if (!menu) {
                return false;
            }
            if (!acted) {
                acted = true;
                act(*menu);
            }
            return true;
        });
        const auto chosen = desktop->popupMenu(at, alignment, entries);
        EXPECT_TRUE(acted) << "the menu never showed";
        return chosen;
    }
};

// The contract suite sees a wake asked for before the menu; here one is asked for while the
// menu is on the screen, and must come before the menu closes.
TEST_F(MenuTest, TimersAndWakesGoOnInside) {
    int wakes = 0;
    desktop->setWakeHandler([&] { ++wakes; });
    bool shown = false;
    bool wokenWhileOpen = false;
    WhileModal driver(*desktop, [&] {
        QMenu* menu = openMenu();
        if (!menu) {
            return false;
        }
        if (!shown) {
            shown = true;
            screenshot("popup-menu");
            desktop->requestWake();
            return false;
        }
        if (wakes == 0) {
            return false;
        }
        wokenWhileOpen = true;
        runOrFail({"xdotool", "key", "Escape"});
        return true;
    });
    EXPECT_EQ(desktop->popupMenu({700, 300}, MenuAlignment::Right, trayMenu()), std::nullopt);
    EXPECT_GE(driver.ticks(), 2) << "timers go on inside the menu";
    EXPECT_TRUE(wokenWhileOpen) << "a wake asked for while the menu is open comes while it is";
}

// Presses Escape on a menu the moment the window system shows it, and notes whether the
// application was active then.
class EscapeOnceShown final : public QObject {
public:
    bool pressed = false;
    bool wasActive = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = qobject_cast<QWindow*>(watched);
        QWidget* popup = QApplication::activePopupWidget();
        if (!pressed && event->type() == QEvent::Expose && window && window->isExposed() && popup &&
            popup->windowHandle() == window) {
            pressed = true;
            wasActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(popup, &escape);
        }
        return false;
    }
};

// After a click in a tray the program has no focus until its menu takes it, and a key that
// comes before then must close the menu all the same.
TEST_F(MenuTest, EscapeClosesAMenuBeforeTheProgramTurnsActive) {
    moveMouse({40, 740});
    ASSERT_TRUE(
        waitUntil([] { return QGuiApplication::applicationState() != Qt::ApplicationActive; },
                  "the program without focus, with the pointer on the bare screen"));
    EscapeOnceShown escape;
    qApp->installEventFilter(&escape);
    WhileModal driver(*desktop, [&] { return escape.pressed; });
    EXPECT_EQ(desktop->popupMenu({700, 300}, MenuAlignment::Right, trayMenu()), std::nullopt);
    qApp->removeEventFilter(&escape);
    EXPECT_TRUE(escape.pressed);
    EXPECT_FALSE(escape.wasActive) << "the program was active before the key came";
}

// Counts the closes that Qt asks of a menu.
class MenuCloses final : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close && qobject_cast<QMenu*>(watched)) {
            ++count;
        }
        return false;
    }
};

// The pointer comes from just above, so that the menu sees it move onto the point.
void clickAt(QPoint at) {
    moveMouse(at - QPoint(0, 3));
    click(at);
}

// Qt closes every popup when the application turns inactive, and on X11 it turns inactive a
// moment after its focus went: after the last menu, that can come once the next one is shown.
// The menu refuses a close that comes so, when it was shown while the application was active.
// Here the application turns inactive while such a menu is open: a Qt that no longer asks for
// the close, or a menu that gives in to it, fails. The menu that stayed must still close as
// any menu does.
TEST_F(MenuTest, MenuShownWhileActiveStaysOpenWhenTheProgramTurnsInactive) {
    struct Case {
        const char* what;
        bool focusBack;  // whether the focus comes back before the act
        std::function<void(QMenu&)> act;
        std::optional<std::size_t> chosen;
    };
    const Case cases[] = {
        {"a click on an entry", true,
         [](QMenu& menu) {
             clickAt(menu.mapToGlobal(menu.actionGeometry(menu.actions().at(8)).center()));
         },
         8},
        {"Escape while the focus is away", false,
         [](QMenu&) {
             runOrFail({"xdotool", "key", "Escape"});
         },
         std::nullopt},
        {"a click elsewhere", true,
         [](QMenu&) {
             clickAt({40, 740});
         },
         std::nullopt},
    };
    for (const Case& c : cases) {
        QWidget window;
        window.resize(200, 120);
        window.show();
        ASSERT_TRUE(waitUntil([&] { return exposed(&window); }, "the window on the screen"));
        runOrFail({"xdotool", "windowfocus", std::to_string(window.winId())});
        ASSERT_TRUE(
            waitUntil([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; },
                      "the program active"));
        MenuCloses closes;
        qApp->installEventFilter(&closes);
        std::optional<FocusTakenAway> elsewhere;
        int closesAsked = 0;
        bool openWhenInactive = false;
        WhileModal driver(*desktop, [&] {
            QMenu* menu = openMenu();
            if (!menu) {
                return false;
            }
            if (!elsewhere) {
                elsewhere.emplace();
                return false;
            }
            if (QGuiApplication::applicationState() == Qt::ApplicationActive) {
                return false;
            }
            closesAsked = closes.count;
            openWhenInactive = QApplication::activePopupWidget() == menu && exposed(menu);
            if (c.focusBack) {
                elsewhere.reset();
            }
            c.act(*menu);
            return true;
        });
        const auto chosen = desktop->popupMenu({700, 300}, MenuAlignment::Right, trayMenu());
        qApp->removeEventFilter(&closes);
        EXPECT_GT(closesAsked, 0) << c.what
                                  << ": Qt asked no close of the menu when the program turned "
                                     "inactive";
        EXPECT_TRUE(openWhenInactive) << c.what
                                      << ": the menu closed when the program turned "
                                         "inactive";
        EXPECT_EQ(chosen, c.chosen) << c.what;
    }
}

TEST_F(MenuTest, EntryChosenByKeyComesBackAsItsIndex) {
    struct Case {
        std::vector<std::string> keys;
        std::optional<std::size_t> chosen;
    };
    const Case cases[] = {
        {{"Down", "Return"}, 0},
        {{"Down", "Down", "Down", "Return"}, 3},  // the separator is stepped over
        {{"Up", "Return"}, 10},                   // the blank last item can be chosen
        {{"Up", "Up", "Up", "KP_Enter"}, 8},
    };
    for (const Case& c : cases) {
        const auto chosen = popUp({700, 300}, MenuAlignment::Right, [&](QMenu&) {
            std::vector<std::string> command{"xdotool", "key", "--delay", "30"};
            command.insert(command.end(), c.keys.begin(), c.keys.end());
            runOrFail(command);
        });
        EXPECT_EQ(chosen, c.chosen) << "keys " << c.keys.front() << " ... " << c.keys.back();
    }
}

TEST_F(MenuTest, EntryChosenByEitherMouseButtonComesBackAsItsIndex) {
    struct Case {
        std::size_t entry;
        int button;
    };
    const Case cases[] = {{8, 1}, {5, 3}, {10, 1}};
    for (const Case& c : cases) {
        const auto chosen = popUp({700, 300}, MenuAlignment::Right, [&](QMenu& menu) {
            const QRect row = menu.actionGeometry(menu.actions().at(static_cast<int>(c.entry)));
            const QPoint centre = menu.mapToGlobal(row.center());
            moveMouse(centre - QPoint(0, 3));
            moveMouse(centre);
            if (c.entry == 8) {
                screenshot("popup-menu-hover");
            }
            runOrFail({"xdotool", "click", std::to_string(c.button)});
        });
        EXPECT_EQ(chosen, c.entry) << "button " << c.button;
    }
}

// The popups of one desktop share a menu: what one showed must not linger in the next.
TEST_F(MenuTest, EachPopupShowsItsOwnEntriesAfterOthers) {
    const std::vector<MenuEntry> popups[] = {
        trayMenu(),
        {item("Close"), separator(), item("Plotter", true)},
        {item("A", true), item("B"), separator(), item("C"), item("D"), item("E"), item("F"),
         item("G"), item("H"), item("I"), item("J"), item("K")},
        {separator(), item("Only")},
    };
    for (const std::vector<MenuEntry>& entries : popups) {
        std::vector<QAction*> shown;
        const auto chosen = popUp(
            {700, 300}, MenuAlignment::Right,
            [&](QMenu& menu) {
                const QList<QAction*> actions = menu.actions();
                shown.assign(actions.begin(), actions.end());
                ASSERT_EQ(shown.size(), entries.size());
                for (std::size_t i = 0; i < entries.size(); ++i) {
                    const MenuEntry& entry = entries[i];
                    EXPECT_EQ(shown[i]->isSeparator(), entry.separator) << entry.caption;
                    if (!entry.separator) {
                        const QString literal = QString::fromStdString(entry.caption)
                                                    .replace(QLatin1Char('&'), QLatin1String("&&"));
                        EXPECT_EQ(shown[i]->text().toStdString(), literal.toStdString());
                    }
                    EXPECT_EQ(shown[i]->isChecked(), entry.checked) << entry.caption;
                    EXPECT_EQ(shown[i]->isCheckable(), entry.checked) << entry.caption;
                }
                runOrFail({"xdotool", "key", "--delay", "30", "Up", "Return"});
            },
            entries);
        EXPECT_EQ(chosen, entries.size() - 1) << entries.back().caption;
    }
}

// A popup asked for while the menu is open, as a tray click handled inside its loop asks,
// comes on top of it and answers for itself; the menu below goes on working.
TEST_F(MenuTest, APopupAskedForWhileTheMenuIsOpenAnswersForItself) {
    QMenu* below = nullptr;
    std::optional<std::size_t> above;
    WhileModal driver(*desktop, [&] {
        QMenu* menu = openMenu();
        if (!menu) {
            return false;
        }
        if (!below) {
            below = menu;
            WhileModal aboveDriver(*desktop, [&] {
                QMenu* top = openMenu();
                if (!top || top == below) {
                    return false;
                }
                runOrFail({"xdotool", "key", "--delay", "30", "Down", "Down", "Return"});
                return true;
            });
            above = desktop->popupMenu({300, 200}, MenuAlignment::Left, {item("One"), item("Two")});
            return false;
        }
        if (menu != below) {
            return false;
        }
        runOrFail({"xdotool", "key", "--delay", "30", "Up", "Return"});
        return true;
    });
    const auto chosen = desktop->popupMenu({700, 300}, MenuAlignment::Right, trayMenu());
    EXPECT_EQ(above, 1u) << "the popup on top answers with its own entry";
    EXPECT_EQ(chosen, 10u) << "the menu below still takes the keys";
}

// A screen of the test's own with a tray docked on one edge. A window manager keeps a panel
// free of windows by leaving it out of the work area; Xvfb has none, so the test says so.
struct PanelledScreen {
    const char* name;
    int width;
    int height;
    testsupport::TrayDock dock;
    bool reserved = true;  // whether the work area leaves the panel out
};

void PrintTo(const PanelledScreen& screen, std::ostream* out) {
    *out << screen.name;
}

constexpr int kPanelHeight = 24;

class PanelledScreenTest : public MenuTest {
protected:
    explicit PanelledScreenTest(PanelledScreen layout) : layout_(std::move(layout)) {}

    void SetUp() override {
        if (!OwnDisplay::expected()) {
            GTEST_SKIP() << "no test display: VANTREL_DISPLAY_READY is not set (scripts/test "
                            "starts one)";
        }
        screen_ = std::make_unique<OwnDisplay>(layout_.width, layout_.height);
        ASSERT_TRUE(screen_->server.startTray(layout_.dock))
            << "trayer did not start: " << screen_->server.trayLog();
        if (layout_.reserved) {
            ASSERT_TRUE(
                screen_->server.setWorkArea(0, freeTop(), layout_.width, freeBottom() - freeTop()));
        }
        MenuTest::SetUp();
    }

    bool atTop() const { return layout_.dock.edge == "top"; }
    int panelTop() const { return atTop() ? 0 : layout_.height - kPanelHeight; }
    int freeTop() const { return layout_.reserved && atTop() ? kPanelHeight : 0; }
    int freeBottom() const {
        return layout_.reserved && !atTop() ? layout_.height - kPanelHeight : layout_.height;
    }

    // Where the X server shows the menu opened at `at`, as the program asks for it.
    QRect menuPlace(Point at) {
        QRect place;
        popUp(at, MenuAlignment::Right, [&](QMenu& menu) {
            place = serverGeometry(menu);
            runOrFail({"xdotool", "key", "Escape"});
        });
        return place;
    }

    const PanelledScreen layout_;

private:
    std::unique_ptr<OwnDisplay> screen_;
};

class TrayMenuPlacementTest : public PanelledScreenTest,
                              public ::testing::WithParamInterface<PanelledScreen> {
protected:
    TrayMenuPlacementTest() : PanelledScreenTest(GetParam()) {}
};

// The menu opens below the pointer from a panel at the top and above it from one at the
// bottom, and stays out of a panel that the work area leaves out; its right edge is at the
// pointer where the menu fits that way, and otherwise it is moved right just enough.
TEST_P(TrayMenuPlacementTest, MenuOpenedFromTheIconKeepsThePointerAndThePanelInSight) {
    QRect menu;
    auto icon = desktop->addTrayIcon(framedPicture(22, 22, 0xFFD02020, 0xFFD02020), "tip",
                                     {[&](MouseButton, TrayAction action) {
                                         if (action == TrayAction::Release) {
                                             menu = menuPlace(desktop->cursorPosition());
                                         }
                                     }});
    const QPoint pointer = waitForIconInPanel(panelTop()).center();
    click(pointer, 3);
    ASSERT_TRUE(waitUntil([&] { return !menu.isNull(); }, "the menu opened from the tray"));

    if (atTop()) {
        EXPECT_EQ(menu.top(), std::max(pointer.y(), freeTop())) << "below the pointer";
    } else {
        EXPECT_EQ(menu.bottom() + 1, std::min(pointer.y(), freeBottom())) << "above the pointer";
    }
    if (menu.width() <= pointer.x()) {
        EXPECT_EQ(menu.right() + 1, pointer.x()) << "the right edge at the pointer";
    } else {
        EXPECT_EQ(menu.left(), 0) << "moved right just enough to fit";
    }
}

INSTANTIATE_TEST_SUITE_P(
    , TrayMenuPlacementTest,
    ::testing::Values(PanelledScreen{"TopRight", 1024, 768, {"top", "right"}},
                      PanelledScreen{"BottomRight", 1024, 768, {"bottom", "right"}},
                      PanelledScreen{
                          "BottomRightUnreserved", 1024, 768, {"bottom", "right"}, false},
                      PanelledScreen{"NarrowBottomLeft", 320, 480, {"bottom", "left"}}),
    [](const ::testing::TestParamInfo<PanelledScreen>& row) {
        return std::string(row.param.name);
    });

class MenuOverABottomPanelTest : public PanelledScreenTest {
protected:
    MenuOverABottomPanelTest()
        : PanelledScreenTest({"BottomRight", 1024, 768, {"bottom", "right"}}) {}
};

// A menu that would end inside the panel, though on the screen, does not fit below.
TEST_F(MenuOverABottomPanelTest, MenuThatWouldReachIntoThePanelOpensAbove) {
    const int height = menuPlace({600, 100}).height();
    ASSERT_GT(height, kPanelHeight);
    const Point at{600, layout_.height - height};
    const QRect menu = menuPlace(at);
    EXPECT_EQ(menu.bottom() + 1, at.y) << "above the point";
    EXPECT_EQ(menu.right() + 1, at.x);
}

}  // namespace
}  // namespace desktop::qt::testing
