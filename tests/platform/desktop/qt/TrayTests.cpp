#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Commands.h"
#include "DisplayTest.h"
#include "OwnDisplay.h"
#include "SampleDesigns.h"
#include "XWindows.h"
#include "testsupport/PrivateServices.h"
#include "testsupport/ScopedEnvironment.h"

namespace desktop::qt::testing {
namespace {

using samples::framedPicture;

constexpr std::uint32_t kRed = 0xFFD02020;
constexpr std::uint32_t kBlue = 0xFF2040D0;

using TrayTest = DisplayTest;

TEST_F(TrayTest, IconAppearsInTheTrayWithItsPictureAndChangesOnUpdate) {
    auto icon = desktop->addTrayIcon(framedPicture(32, 32, kRed, kRed), "Change printer", {});
    const QRect place = waitForIconInPanel();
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

// The desktop on an X server of the test's own, with a tray at the top from the start.
class TrayTakenOverTest : public TrayTest {
protected:
    void SetUp() override {
        if (!OwnDisplay::expected()) {
            GTEST_SKIP() << "no test display: VANTREL_DISPLAY_READY is not set (scripts/test "
                            "starts one)";
        }
        screen = std::make_unique<OwnDisplay>();
        ASSERT_TRUE(screen->server.startTray())
            << "trayer did not start: " << screen->server.trayLog();
        TrayTest::SetUp();
    }

    std::unique_ptr<OwnDisplay> screen;
};

// A tray that takes the manager selection while the old one still runs has never seen the
// icon, though there was no moment without a tray: the icon asks it to dock.
TEST_F(TrayTakenOverTest, IconAsksATrayThatTakesOverWithNoGapToDockIt) {
    auto icon = desktop->addTrayIcon(framedPicture(22, 22, kRed, kRed), "Change printer", {});
    ASSERT_FALSE(waitForIconInPanel().isNull());
    TrayTakingOver newTray;
    std::vector<std::uint32_t> requests;
    EXPECT_TRUE(waitUntil(
        [&] {
            requests = newTray.dockRequests();
            return !requests.empty();
        },
        "the icon asks the new tray to dock it"));
    const QWidget* asked = topLevelNamed(QStringLiteral("vantrelTrayIcon"));
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(requests, std::vector<std::uint32_t>{static_cast<std::uint32_t>(asked->winId())});
}

// The desktop's session bus is one of the test's own; the XEmbed tray of the test display
// stays throughout.
class TrayOnItsOwnBusTest : public TrayTest {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) {
            GTEST_SKIP() << "DISPLAY is not set: these tests need an X display with a tray host "
                            "(scripts/test starts one)";
        }
        session = std::make_unique<testsupport::PrivateBus>();
        environment.set("DBUS_SESSION_BUS_ADDRESS", session->address());
        startOnTheBus();
        if (!HasFatalFailure()) {
            TrayTest::SetUp();
        }
    }

    // What runs on the bus before the desktop starts.
    virtual void startOnTheBus() {}

    std::unique_ptr<testsupport::PrivateBus> session;
    testsupport::ScopedEnvironment environment;
};

// On the bus a StatusNotifier host runs from the start.
class TrayWithPassingHostTest : public TrayOnItsOwnBusTest {
protected:
    void startOnTheBus() override {
        ASSERT_TRUE(session->startHost())
            << "the host did not register with its watcher: " << session->hostLog();
    }

    bool onTheHostAlone() const {
        return testsupport::RegisteredItems(session->address()).size() == 1 && !iconInXEmbedTray();
    }

    static bool iconInXEmbedTray() { return !shownTrayIcons().empty(); }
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

// A StatusNotifier watcher of the test's own, which knows of a host from the moment it appears
// and never signals one, and which answers the first `refusals` registrations with the error
// of a watcher that owns its name before it serves its object.
class ScriptedWatcher final : public QDBusVirtualObject {
public:
    ScriptedWatcher(const std::string& address, int refusals)
        : bus_(QDBusConnection::connectToBus(QString::fromStdString(address), kConnection)),
          refusals_(refusals) {}

    ~ScriptedWatcher() override {
        bus_.unregisterService(kService);
        bus_.unregisterObject(kPath);
        QDBusConnection::disconnectFromBus(kConnection);
    }

    bool appear() {
        return bus_.registerVirtualObject(kPath, this) && bus_.registerService(kService);
    }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() == QLatin1String("RegisterStatusNotifierItem")) {
            if (refused < refusals_) {
                ++refused;
                connection.send(message.createErrorReply(QDBusError::UnknownObject,
                                                         QStringLiteral("not served yet")));
            } else {
                registered.push_back(message.arguments().value(0).toString().toStdString());
                connection.send(message.createReply());
            }
            return true;
        }
        if (message.member() == QLatin1String("Get") &&
            message.arguments().value(1).toString() ==
                QLatin1String("IsStatusNotifierHostRegistered")) {
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(true))));
            return true;
        }
        return false;
    }

    int refused = 0;
    std::vector<std::string> registered;

private:
    inline static const QString kConnection = QStringLiteral("scripted-watcher");
    inline static const QString kService = QStringLiteral("org.kde.StatusNotifierWatcher");
    inline static const QString kPath = QStringLiteral("/StatusNotifierWatcher");

    QDBusConnection bus_;
    const int refusals_;
};

// No watcher runs on the bus until the test's own appears.
using TrayWithScriptedWatcherTest = TrayOnItsOwnBusTest;

// Such a watcher is heard of only by its name's new owner: the icon leaves the XEmbed tray.
TEST_F(TrayWithScriptedWatcherTest, WatcherThatAppearsKnowingAHostTakesTheIcon) {
    auto icon = desktop->addTrayIcon(framedPicture(22, 22, kRed, kRed), "Change printer", {});
    ASSERT_FALSE(waitForIconInPanel().isNull());
    ScriptedWatcher watcher(session->address(), 0);
    ASSERT_TRUE(watcher.appear());
    EXPECT_TRUE(
        waitUntil([&] { return watcher.registered.size() == 1 && shownTrayIcons().empty(); },
                  "the icon registered with the watcher alone"));
}

TEST_F(TrayWithScriptedWatcherTest, WatcherThatRefusesTheFirstRegistrationIsAskedAgain) {
    ScriptedWatcher watcher(session->address(), 1);
    ASSERT_TRUE(watcher.appear());
    auto icon = desktop->addTrayIcon(framedPicture(22, 22, kRed, kRed), "Change printer", {});
    EXPECT_TRUE(waitUntil([&] { return watcher.registered.size() == 1; },
                          "the icon registered after the refusal"));
    EXPECT_EQ(watcher.refused, 1);
}

}  // namespace
}  // namespace desktop::qt::testing
