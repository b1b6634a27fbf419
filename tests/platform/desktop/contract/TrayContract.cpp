// Tray icons: what they show, and the mouse actions on them.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DesktopContract.h"

namespace desktop::contract {
namespace {

using Report = std::pair<MouseButton, TrayAction>;

constexpr std::uint32_t kRed = 0xFFD02020;
constexpr std::uint32_t kBlue = 0xFF2040D0;

// The presses, releases and double-clicks reported; the pointer's moves are left out.
struct TrayLog {
    std::vector<Report> reports;

    // The handler keeps a pointer to this log, so the log must outlive the icon and must not be
    // moved. The tests declare it before the icon, so it is destroyed after it.
    TrayEvents events() {
        return {[this](MouseButton button, TrayAction action) {
            // The number of moves is not fixed, and with them in the list the exact comparisons in
            // the tests could not hold.
            if (action != TrayAction::Move) {
                reports.emplace_back(button, action);
            }
        }};
    }
};

// The reports once `count` have come, and a moment later, so that any more would show.
template <typename Driver>
std::vector<Report> reportsAfter(Driver& user, const TrayLog& log, std::size_t count) {
    // The wait takes "at least", so surplus reports end it too and then show up in the caller's
    // comparison. Its result is not used: after a timeout the list comes back short and that
    // comparison fails.
    user.eventually([&] { return log.reports.size() >= count; },
                    std::to_string(count) + " tray reports");
    user.letTimePass(std::chrono::milliseconds(100));
    return log.reports;
}

TYPED_TEST(DesktopContract, TrayIconShowsItsTipChangesOnUpdateAndLeavesWhenDestroyed) {
    auto& user = this->driver;
    using Tips = std::vector<std::string>;
    auto first = this->desktop().addTrayIcon(solidPicture("MAINICON", kRed), "Change printer", {});
    EXPECT_TRUE(user.eventually([&] { return user.trayTips() == Tips{"Change printer"}; },
                                "the icon in the tray with its tip"));
    {
        // The second icon lives only to the end of this block; the wait after the block checks
        // that its destruction took it out of the tray.
        auto second = this->desktop().addTrayIcon(solidPicture("DAY5", kBlue), "5", {});
        EXPECT_TRUE(user.eventually(
            [&] {
                // The expected tips are in text order, not in the order of adding: "5" stands
                // before "Change printer", and after the update "31" stands before "5".
                return user.trayTips() == Tips{"5", "Change printer"};
            },
            "both icons in the tray"));
        // An update changes the icon in place: the old tip must go and no third entry may appear.
        first->update(solidPicture("DAY31", kBlue), "31");
        EXPECT_TRUE(user.eventually(
            [&] {
                return user.trayTips() == Tips{"31", "5"};
            },
            "the first icon with its new tip"));
    }
    EXPECT_TRUE(user.eventually([&] { return user.trayTips() == Tips{"31"}; },
                                "the second icon gone with its object"));
    first.reset();
    EXPECT_TRUE(user.eventually([&] { return user.trayTips().empty(); }, "the tray empty"));
}

TYPED_TEST(DesktopContract, EachButtonOnTheTrayIconReportsItsPressAndItsRelease) {
    auto& user = this->driver;
    TrayLog log;
    auto icon =
        this->desktop().addTrayIcon(solidPicture("MAINICON", kRed), "Change printer", log.events());
    for (const MouseButton button : {MouseButton::Left, MouseButton::Middle, MouseButton::Right}) {
        // Each button starts with an empty list, so the counts passed to reportsAfter are totals
        // for that button: 1 after the press, 2 after the release.
        log.reports.clear();
        user.onTrayIcon(TrayGesture::Press, button);
        EXPECT_EQ(reportsAfter(user, log, 1), (std::vector<Report>{{button, TrayAction::Press}}))
            << "the press is reported before the release comes";
        user.onTrayIcon(TrayGesture::Release, button);
        EXPECT_EQ(reportsAfter(user, log, 2), (std::vector<Report>{{button, TrayAction::Press},
                                                                   {button, TrayAction::Release}}));
    }
}

TYPED_TEST(DesktopContract, DoubleClickOnTheTrayIconReportsPressReleaseDoubleClickRelease) {
    auto& user = this->driver;
    TrayLog log;
    auto icon =
        this->desktop().addTrayIcon(solidPicture("MAINICON", kRed), "Change printer", log.events());
    user.onTrayIcon(TrayGesture::DoubleClick, MouseButton::Left);
    // The second press arrives as DoubleClick and not as another Press, so two full clicks give
    // four reports with only one Press among them.
    EXPECT_EQ(reportsAfter(user, log, 4),
              (std::vector<Report>{{MouseButton::Left, TrayAction::Press},
                                   {MouseButton::Left, TrayAction::Release},
                                   {MouseButton::Left, TrayAction::DoubleClick},
                                   {MouseButton::Left, TrayAction::Release}}));
}

TYPED_TEST(DesktopContract, PointerMovingOverTheTrayIconIsReportedAsMoves) {
    auto& user = this->driver;
    std::vector<TrayAction> actions;
    // This test has its own handler because TrayLog drops the very moves it is about. The button
    // that comes with a move is not checked.
    auto icon = this->desktop().addTrayIcon(
        solidPicture("MAINICON", kRed), "Change printer",
        {[&](MouseButton, TrayAction action) { actions.push_back(action); }});
    user.onTrayIcon(TrayGesture::Move, MouseButton::Left);
    EXPECT_TRUE(user.eventually([&] { return !actions.empty(); }, "a move reported"));
    // The number of moves must equal the number of reports, so any other action fails. An empty
    // list would pass here, which is why the wait above has to see a report first.
    EXPECT_EQ(std::count(actions.begin(), actions.end(), TrayAction::Move), std::ssize(actions))
        << "a move is no press or release";
}

TYPED_TEST(DesktopContract, TrayHandlerThatRemovesTheIconHearsNoMoreOfIt) {
    auto& user = this->driver;
    std::vector<TrayAction> seen;
    // Declared before the icon is made, so that the handler can capture it and destroy the icon
    // while one of its reports is still being delivered.
    std::unique_ptr<TrayIcon> icon;
    icon = this->desktop().addTrayIcon(solidPicture("MAINICON", kRed), "Change printer",
                                       {[&](MouseButton, TrayAction action) {
                                           if (action != TrayAction::Move) {
                                               // Recorded before the reset, because destroying the
                                               // icon may destroy this handler and its captures
                                               // with it.
                                               seen.push_back(action);
                                               icon.reset();
                                           }
                                       }});
    user.onTrayIcon(TrayGesture::DoubleClick, MouseButton::Left);
    EXPECT_TRUE(user.eventually([&] { return !seen.empty(); }, "the press reported"));
    // The rest of the double-click has time to arrive here. Without the reset it would add
    // Release, DoubleClick and Release to the one Press.
    user.letTimePass(std::chrono::milliseconds(300));
    EXPECT_EQ(seen, std::vector<TrayAction>{TrayAction::Press});
    EXPECT_TRUE(user.trayTips().empty());
}

}  // namespace
}  // namespace desktop::contract
