/*
 * Checks how a tray icon turns the shell's mouse messages into events and how it answers the end
 * of the session. Usually a script moves the cursor and works the buttons, run() delivers the
 * messages, and watching handlers write each event to a list. A click is decided at the button-up:
 * it follows only when the cursor is where the remembered press was, and it then clears that
 * position to 0,0. Other tests send messages straight to the icon's window or call its methods,
 * and some free the component while it handles a message.
 */
#include <string>
#include <vector>

#include "BridgeFixture.h"
#include "TrayIconFixture.h"

namespace tray::testing {
namespace {

using tray::testing::PrintTo;

// The handlers write into this fixture; TearDown destroys the owner, and the icon with it, while
// `events` still exists.
class TrayIconEventsTest : public TrayIconFixture {
protected:
    // The icon in the tray, with every mouse event written to `events` as "Name button x,y".
    TTrayIcon& MakeWatchedIcon() {
        TTrayIcon& icon = MakeTrayIcon();
        // Builds one handler for each event name. The name is copied into the handler because the
        // string passed in is gone when `watch` returns, while `icon` refers to the component
        // itself and stays good as long as that lives.
        const auto watch = [this, &icon](const std::string& name) {
            return [this, &icon, name](vcl::TObject* sender, vcl::TMouseButton button,
                                       vcl::TShiftState shift, std::int16_t x, std::int16_t y) {
                EXPECT_EQ(sender, &icon);
                EXPECT_TRUE(shift.Empty());
                // The button is written as its number: 0 for left, 1 for right and 2 for middle.
                events.push_back(name + " " + std::to_string(static_cast<int>(button)) + " " +
                                 std::to_string(x) + "," + std::to_string(y));
            };
        };
        icon.SetOnMouseDown(watch("Down"));
        icon.SetOnMouseUp(watch("Up"));
        icon.SetOnClick(watch("Click"));
        icon.SetOnDblClick(watch("DblClick"));
        // Comes last, so the handlers are in place before the icon enters the tray.
        icon.SetEnabled(true);
        return icon;
    }

    std::vector<std::string> events;
};

struct MouseCase {
    const char* what;
    std::string script;
    std::vector<std::string> events;
};

class TrayIconMouseTest : public TrayIconEventsTest,
                          public ::testing::WithParamInterface<MouseCase> {};

TEST_P(TrayIconMouseTest, RaisesTheEventsAtTheCursorInOrder) {
    desktop::headless::HeadlessDesktop& headless = InstallDesktop(GetParam().script);
    // The desktop has to be installed by now, because enabling the icon sends the add request to
    // it.
    MakeWatchedIcon();
    headless.run();
    EXPECT_EQ(events, GetParam().events);
}

// A press at 10,20 and a release at 11,20 give no click. In a double-click the second press
// arrives as DblClick, not Down, and the last up stays without a click because the first click
// cleared the position. Only the position is compared, not the button, so a left press and a right
// release click with button 1. The cleared position is itself 0,0, which is why a release in that
// corner clicks without any press.
INSTANTIATE_TEST_SUITE_P(
    Actions, TrayIconMouseTest,
    ::testing::Values(MouseCase{"Click",
                                "cursor 10 20\ntray click left\n",
                                {"Down 0 10,20", "Up 0 10,20", "Click 0 10,20"}},
                      MouseCase{"MovedOnePixel",
                                "cursor 10 20\ntray press left\ncursor 11 20\ntray release left\n",
                                {"Down 0 10,20", "Up 0 11,20"}},
                      MouseCase{"MovedOnePixelDown",
                                "cursor 10 20\ntray press left\ncursor 10 21\ntray release left\n",
                                {"Down 0 10,20", "Up 0 10,21"}},
                      MouseCase{"DoubleClick",
                                "cursor 10 20\ntray dblclick left\n",
                                {"Down 0 10,20", "Up 0 10,20", "Click 0 10,20", "DblClick 0 10,20",
                                 "Up 0 10,20"}},
                      MouseCase{"RightDoubleClick",
                                "cursor 10 20\ntray dblclick right\n",
                                {"Down 1 10,20", "Up 1 10,20", "Click 1 10,20", "DblClick 1 10,20",
                                 "Up 1 10,20"}},
                      MouseCase{"MiddleDoubleClick",
                                "cursor 10 20\ntray dblclick middle\n",
                                {"Down 2 10,20", "Up 2 10,20", "Click 2 10,20", "DblClick 2 10,20",
                                 "Up 2 10,20"}},
                      MouseCase{"LeftDownRightUp",
                                "cursor 10 20\ntray press left\ntray release right\n",
                                {"Down 0 10,20", "Up 1 10,20", "Click 1 10,20"}},
                      MouseCase{"MiddleClick",
                                "cursor 3 4\ntray click middle\n",
                                {"Down 2 3,4", "Up 2 3,4", "Click 2 3,4"}},
                      MouseCase{"UpAtTheClearedCorner",
                                "cursor 0 0\ntray release left\n",
                                {"Up 0 0,0", "Click 0 0,0"}},
                      MouseCase{"SecondUpAtTheSamePoint",
                                "cursor 10 20\ntray click right\ntray release right\n",
                                {"Down 1 10,20", "Up 1 10,20", "Click 1 10,20", "Up 1 10,20"}},
                      MouseCase{"Move", "cursor 10 20\ntray move\n", {}}),
    NamedByWhat{});

TEST_F(TrayIconEventsTest, OtherMessagesRaiseNothingAndAreAnsweredZero) {
    InstallDesktop();
    TTrayIcon& icon = MakeWatchedIcon();
    for (const win16::UINT message : {win16::WM_USER, win16::WM_LBUTTONDOWN, win16::WM_TIMER}) {
        // The last argument is the one that means a left press in the tray callback, so only the
        // message number keeps these from raising an event.
        EXPECT_EQ(win16::SendMessage(icon.Window(), message, 0, win16::WM_LBUTTONDOWN), 0);
    }
    // The same argument under the callback message does raise Down, which proves the handlers were
    // listening. No script moved the cursor, hence 0,0.
    EXPECT_EQ(win16::SendMessage(icon.Window(), kTrayCallbackMessage, 0, win16::WM_LBUTTONDOWN), 0);
    EXPECT_EQ(events, std::vector<std::string>{"Down 0 0,0"});
}

// `install` replaces the watching handler of its event, so that event leaves no entry: with
// OnMouseUp the list ends at Down, with OnClick it ends at Up.
struct FreeingHandler {
    const char* what;
    void (TTrayIcon::*install)(vcl::TMouseEvent handler);
    std::vector<std::string> events;  // raised before the handler freed it
};

class TrayIconFreedByAHandlerTest : public TrayIconEventsTest,
                                    public ::testing::WithParamInterface<FreeingHandler> {};

// The button-up ends where the component is gone: nothing after the handler may touch it.
TEST_P(TrayIconFreedByAHandlerTest, EndsTheButtonUp) {
    desktop::headless::HeadlessDesktop& headless =
        InstallDesktop("cursor 10 20\ntray click left\n");
    TTrayIcon& icon = MakeWatchedIcon();
    (icon.*GetParam().install)([&](vcl::TObject*, vcl::TMouseButton, vcl::TShiftState, std::int16_t,
                                   std::int16_t) { delete &icon; });
    headless.run();
    // The owner's field is cleared when the component goes, so null shows that the handler ran and
    // freed it.
    EXPECT_EQ(field_, nullptr);
    EXPECT_EQ(events, GetParam().events);
}

INSTANTIATE_TEST_SUITE_P(
    Handlers, TrayIconFreedByAHandlerTest,
    ::testing::Values(FreeingHandler{"OnMouseUp", &TTrayIcon::SetOnMouseUp, {"Down 0 10,20"}},
                      FreeingHandler{
                          "OnClick", &TTrayIcon::SetOnClick, {"Down 0 10,20", "Up 0 10,20"}}),
    NamedByWhat{});

// A handler that runs a modal loop (the tray menu) lets further tray messages in while it
// runs; the press position stays remembered for them until OnClick has returned.
TEST_F(TrayIconEventsTest, ThePressPositionLastsUntilOnClickReturns) {
    desktop::headless::HeadlessDesktop& headless =
        InstallDesktop("cursor 10 20\ntray click left\n");
    TTrayIcon& icon = MakeWatchedIcon();
    // A copy, taken before SetOnClick replaces the handler, so that the new one can still record.
    const vcl::TMouseEvent watchClick = icon.OnClick();
    bool nested = false;
    icon.SetOnClick([&](vcl::TObject* sender, vcl::TMouseButton button, vcl::TShiftState shift,
                        std::int16_t x, std::int16_t y) {
        watchClick(sender, button, shift, x, y);
        // The inner button-up clicks too and enters this handler again; without the flag it would
        // send messages without end.
        if (!nested) {
            nested = true;
            // SendMessage returns only when the message has been handled, so this up is complete
            // before the outer OnClick returns.
            win16::SendMessage(icon.Window(), kTrayCallbackMessage, 0, win16::WM_LBUTTONUP);
        }
    });
    headless.run();
    // By now the position is cleared, and the cursor at 10,20 no longer matches it.
    win16::SendMessage(icon.Window(), kTrayCallbackMessage, 0, win16::WM_LBUTTONUP);
    EXPECT_EQ(events, (std::vector<std::string>{"Down 0 10,20", "Up 0 10,20", "Click 0 10,20",
                                                "Up 0 10,20", "Click 0 10,20", "Up 0 10,20"}))
        << "the up inside OnClick clicks, the one after it does not";
}

// A double-click neither takes the place of the press nor forgets it.
TEST_F(TrayIconEventsTest, ADoubleClickKeepsThePressPosition) {
    InstallDesktop();
    TTrayIcon& icon = MakeWatchedIcon();
    // Calling the methods directly gives each step its own point. Had the double-click stored
    // 30,40 or cleared the position to 0,0, the up at 10,20 would not click.
    icon.DoMouseDown(&icon, vcl::TMouseButton::mbLeft, {}, 10, 20);
    icon.DoDblClick(&icon, vcl::TMouseButton::mbLeft, {}, 30, 40);
    icon.DoMouseUp(&icon, vcl::TMouseButton::mbLeft, {}, 10, 20);
    EXPECT_EQ(events, (std::vector<std::string>{"Down 0 10,20", "DblClick 0 30,40", "Up 0 10,20",
                                                "Click 0 10,20"}));
}

class TrayIconEndSessionTest : public TrayIconEventsTest {};

TEST_F(TrayIconEndSessionTest, WithoutAHandlerLetsTheSessionEndAndFreesItself) {
    InstallDesktop();
    TTrayIcon& icon = MakeWatchedIcon();
    // The window and the expected request are taken now, because the component is gone once the
    // message has been answered.
    const win16::HWND window = icon.Window();
    const std::string deleteRequest = Request("delete", icon, 1, "-", "");

    // The answer 1 lets the session end, and it still comes back although the component was
    // destroyed while handling the message.
    EXPECT_EQ(win16::SendMessage(window, win16::WM_QUERYENDSESSION, 0, 0), 1);
    EXPECT_EQ(field_, nullptr);
    EXPECT_EQ(owner_->ComponentCount(), 0);
    EXPECT_FALSE(win16::IsWindow(window));
    EXPECT_EQ(TrayRequests().back(), deleteRequest);
    EXPECT_EQ(win32::testing::TrayIconCount(), 0u);
}

TEST_F(TrayIconEndSessionTest, AnObjectingHandlerKeepsTheComponent) {
    InstallDesktop();
    TTrayIcon& icon = MakeWatchedIcon();
    int queries = 0;
    // WParam carries the answer both ways: it arrives as 1, for agreement, and the value the
    // handler leaves there becomes the result of the message.
    icon.SetOnCloseQuery([&](vcl::TObject* sender, vcl::TMessage& message) {
        ++queries;
        EXPECT_EQ(sender, &icon);
        EXPECT_EQ(message.WParam, 1);
        message.WParam = 0;
    });

    EXPECT_EQ(win16::SendMessage(icon.Window(), win16::WM_QUERYENDSESSION, 0, 0), 0);
    EXPECT_EQ(queries, 1);
    EXPECT_EQ(field_, &icon);
    EXPECT_TRUE(icon.Enabled());
    // A delete request would make two, so the icon has stayed in the tray.
    EXPECT_EQ(TrayRequests().size(), 1u) << "only the add";
}

TEST_F(TrayIconEndSessionTest, AHandlerThatAgreesStillFreesTheComponent) {
    InstallDesktop();
    TTrayIcon& icon = MakeWatchedIcon();
    // Leaves WParam at 1, which ends the same way as having no handler.
    icon.SetOnCloseQuery([](vcl::TObject*, vcl::TMessage&) {});
    EXPECT_EQ(win16::SendMessage(icon.Window(), win16::WM_QUERYENDSESSION, 0, 0), 1);
    EXPECT_EQ(field_, nullptr);
}

}  // namespace
}  // namespace tray::testing
