#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QWindow>
#include <optional>
#include <string>
#include <vector>

#include "Commands.h"
#include "DisplayTest.h"

namespace desktop::qt::testing {
namespace {

MenuEntry item(std::string caption, bool checked = false) {
    return {std::move(caption), checked, false};
}
MenuEntry separator() {
    return {"-", false, true};
}

// The tray menu with three printers put in before the blank last item.
std::vector<MenuEntry> trayMenu() {
    return {item("Close"),     item("Shift Icon"), separator(), item("About"),
            separator(),       item("Fix HPGL"),   separator(), item("LaserJet 4"),
            item("R&D", true), item("Plotter"),    item("")};
}

QMenu* openMenu() {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu || !menu->windowHandle() || !menu->windowHandle()->isExposed()) {
        return nullptr;
    }
    return menu;
}

class MenuTest : public DisplayTest {
protected:
    // Opens the menu and, once it is on the screen, runs `act` on it from inside the loop.
    std::optional<std::size_t> popUp(Point at, MenuAlignment alignment,
                                     std::function<void(QMenu&)> act) {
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
        const auto chosen = desktop->popupMenu(at, alignment, trayMenu());
        EXPECT_TRUE(acted) << "the menu never showed";
        return chosen;
    }
};

TEST_F(MenuTest, ShowsCaptionsLiterallyChecksTheDefaultAndKeepsTheLoopRunning) {
    int wakes = 0;
    desktop->setWakeHandler([&] { ++wakes; });
    bool wokenWhileOpen = false;
    QRect geometry;
    struct Shown {
        QString text;
        bool separator;
        bool checkable;
        bool checked;
    };
    std::vector<Shown> shown;
    WhileModal driver(*desktop, [&] {
        QMenu* menu = openMenu();
        if (!menu) {
            return false;
        }
        if (shown.empty()) {
            for (const QAction* action : menu->actions()) {
                shown.push_back({action->text(), action->isSeparator(), action->isCheckable(),
                                 action->isChecked()});
            }
            geometry = menu->geometry();
            screenshot("popup-menu");
            desktop->requestWake();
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
    const auto chosen = desktop->popupMenu({700, 300}, MenuAlignment::Right, trayMenu());

    EXPECT_EQ(chosen, std::nullopt) << "Escape dismisses the menu";
    EXPECT_TRUE(wokenWhileOpen) << "requestWake must reach the host while the menu is open";
    EXPECT_GE(driver.ticks(), 2) << "timers go on inside the menu";
    EXPECT_EQ(geometry.x() + geometry.width(), 700) << "the right edge stands at the point";
    EXPECT_EQ(geometry.y(), 300);
    const auto entries = trayMenu();
    ASSERT_EQ(shown.size(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(shown[i].separator, entries[i].separator) << "entry " << i;
        EXPECT_EQ(shown[i].checked, entries[i].checked) << "entry " << i;
        EXPECT_EQ(shown[i].checkable, entries[i].checked)
            << "entry " << i << ": only the checked entry carries a check mark";
    }
    EXPECT_EQ(shown[8].text, QStringLiteral("R&&D")) << "the & is no mnemonic";
}

TEST_F(MenuTest, LeftAlignedMenuStartsAtThePoint) {
    QRect geometry;
    const auto chosen = popUp({300, 200}, MenuAlignment::Left, [&](QMenu& menu) {
        geometry = menu.geometry();
        runOrFail({"xdotool", "key", "Escape"});
    });
    EXPECT_EQ(chosen, std::nullopt);
    EXPECT_EQ(geometry.topLeft(), QPoint(300, 200));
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

}  // namespace
}  // namespace desktop::qt::testing
