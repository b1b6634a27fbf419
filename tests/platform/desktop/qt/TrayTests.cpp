#include <QApplication>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Commands.h"
#include "DisplayTest.h"
#include "SampleDesigns.h"
#include "XWindows.h"
#include "testsupport/PrivateServices.h"
#include "testsupport/ScopedEnvironment.h"

namespace desktop::qt::testing {
namespace {

using samples::framedPicture;

constexpr std::uint32_t kRed = 0xFFD02020;
constexpr std::uint32_t kBlue = 0xFF2040D0;

class TrayTest : public DisplayTest {
protected:
    // The icon's place on the screen, once the tray host has taken it in.
    QRect waitForEmbeddedIcon() {
        QRect place;
        waitUntil(
            [&] {
                const std::vector<QWidget*> icons = shownTrayIcons();
                if (icons.empty()) {
                    return false;
                }
                place = serverGeometry(*icons.front());
                return place.top() < 24 && place.left() > 512;
            },
            "the tray host shows the icon");
        return place;
    }
};

TEST_F(TrayTest, IconAppearsInTheTrayWithItsPictureAndChangesOnUpdate) {
    auto icon = desktop->addTrayIcon(framedPicture(32, 32, kRed, kRed), "Change printer", {});
    const QRect place = waitForEmbeddedIcon();
    // The tray shows the window before its picture is drawn into it.
    const auto shows = [&](std::uint32_t colour, const std::string& name) {
        return waitUntil(
            [&] { return (screenshot(name).pixel(place.center()) | 0xFF000000u) == colour; }, name);
    };
    EXPECT_TRUE(shows(kRed, "tray-icon-red"));

    icon->update(framedPicture(32, 32, kBlue, kBlue), "Other tip");
    EXPECT_TRUE(shows(kBlue, "tray-icon-blue"));

    icon.reset();
    waitUntil(
        [] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (widget->objectName() == QLatin1String("vantrelTrayIcon")) {
                    return false;
                }
            }
            return true;
        },
        "the icon gone from the tray");
    screenshot("tray-icon-removed");
}

TEST_F(TrayTest, TwoIconsEachGetTheirOwnClicks) {
    std::vector<int> clickedIcon;
    auto first = desktop->addTrayIcon(framedPicture(22, 22, kRed, kRed), "first",
                                      {[&](MouseButton, TrayAction action) {
                                          if (action == TrayAction::Release) {
                                              clickedIcon.push_back(1);
                                          }
                                      }});
    auto second = desktop->addTrayIcon(framedPicture(22, 22, kBlue, kBlue), "second",
                                       {[&](MouseButton, TrayAction action) {
                                           if (action == TrayAction::Release) {
                                               clickedIcon.push_back(2);
                                           }
                                       }});
    std::vector<std::pair<QRect, std::uint32_t>> icons;
    waitUntil(
        [&] {
            icons.clear();
            for (QWidget* widget : shownTrayIcons()) {
                icons.emplace_back(serverGeometry(*widget), 0);
            }
            if (icons.size() != 2 || icons[0].first.top() >= 24 || icons[1].first.top() >= 24 ||
                icons[0].first == icons[1].first) {
                return false;
            }
            const QImage screen = screenshot("tray-two-icons");
            for (auto& [place, colour] : icons) {
                colour = screen.pixel(place.center()) | 0xFF000000u;
            }
            return icons[0].second != icons[1].second &&
                   (icons[0].second == kRed || icons[0].second == kBlue) &&
                   (icons[1].second == kRed || icons[1].second == kBlue);
        },
        "both icons in the tray with their pictures");
    for (const auto& [place, colour] : icons) {
        click(place.center());
    }
    waitUntil([&] { return clickedIcon.size() == 2; }, "both clicks reported");
    std::vector<int> expected;
    for (const auto& [place, colour] : icons) {
        expected.push_back(colour == kRed ? 1 : 2);
    }
    EXPECT_EQ(clickedIcon, expected);
}

// The desktop's session bus is one of the test's own, on which a StatusNotifier host runs
// from the start; the XEmbed tray of the test display stays throughout.
class TrayWithPassingHostTest : public TrayTest {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) {
            GTEST_SKIP() << "DISPLAY is not set: these tests need an X display with a tray host "
                            "(scripts/test starts one)";
        }
        session = std::make_unique<testsupport::PrivateBus>();
        ASSERT_TRUE(session->startHost())
            << "the host did not register with its watcher: " << session->hostLog();
        environment.set("DBUS_SESSION_BUS_ADDRESS", session->address());
        TrayTest::SetUp();
    }

    bool onTheHostAlone() const {
        return testsupport::RegisteredItems(session->address()).size() == 1 && !iconInXEmbedTray();
    }

    static bool iconInXEmbedTray() { return !shownTrayIcons().empty(); }

    std::unique_ptr<testsupport::PrivateBus> session;
    testsupport::ScopedEnvironment environment;
};

// The host is replaced by a new one before the desktop has heard that the old one went: when
// it hears, the icon goes to the XEmbed tray for a moment, while anything that asks the bus
// finds the new host. The icon then moves to the new host, and to the XEmbed tray for good
// when that host ends.
TEST_F(TrayWithPassingHostTest, IconFollowsAHostReplacedAtOnceAndThenTheXEmbedTray) {
    auto icon = desktop->addTrayIcon(framedPicture(22, 22, kRed, kRed), "Change printer", {});
    ASSERT_TRUE(waitUntil([&] { return onTheHostAlone(); }, "the icon on the host, as one item"));

    session->stopHost();
    ASSERT_TRUE(session->startHost())
        << "the new host did not register with its watcher: " << session->hostLog();
    EXPECT_TRUE(
        waitUntil([&] { return onTheHostAlone(); }, "the icon on the new host, as one item"));

    session->stopHost();
    EXPECT_TRUE(waitUntil([] { return iconInXEmbedTray(); }, "the icon in the XEmbed tray"));
}

}  // namespace
}  // namespace desktop::qt::testing
