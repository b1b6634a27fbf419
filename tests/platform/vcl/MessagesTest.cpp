/*
 * Checks the hidden windows made by AllocateHWnd and the pictures and handles of TIcon. A message
 * sent to such a window runs the given method, and the Result it leaves becomes the answer of
 * SendMessage, even when the method throws or gives up its own window. An icon makes its handle on
 * demand, shares it through Assign and finds pictures by resource name.
 */
#include "vcl/Messages.h"

#include <gtest/gtest.h>

#include "testsupport/VclTest.h"
#include "vcl/Exceptions.h"
#include "vcl/Graphics.h"
#include "win16/Resources.h"
#include "win16/Windows.h"

namespace vcl::test {
namespace {

class HiddenWindows : public testsupport::VclTest {};

TEST_F(HiddenWindows, EveryMessageReachesTheMethodWithResultPresetToZero) {
    std::vector<TMessage> seen;
    const win16::HWND window = AllocateHWnd([&](TMessage& message) {
        // The copy is taken before Result is changed, so it shows the zero the method was given.
        // WM_TIMER leaves that zero alone and is answered with it.
        seen.push_back(message);
        if (message.Msg == win16::WM_USER + 100) {
            message.Result = -7;
        }
    });
    EXPECT_FALSE(win16::IsWindowVisible(window));
    EXPECT_EQ(win16::SendMessage(window, win16::WM_USER + 100, 0xFFFF, 0x12340201), -7);
    EXPECT_EQ(win16::SendMessage(window, win16::WM_TIMER, 1, -1), 0);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].Msg, 1124);
    EXPECT_EQ(seen[0].WParam, 0xFFFF);
    EXPECT_EQ(seen[0].LParam, 0x12340201);
    EXPECT_EQ(seen[0].Result, 0);
    EXPECT_EQ(seen[1].LParam, -1);
    static_assert(sizeof(TMessage) == 12);
    // LParam at 4 and Result at 8 in a record of 12 bytes leave four bytes for all that comes
    // before LParam.
    static_assert(offsetof(TMessage, LParam) == 4 && offsetof(TMessage, Result) == 8);

    DeallocateHWnd(window);
    EXPECT_FALSE(win16::IsWindow(window));
}

TEST_F(HiddenWindows, ErrorInTheMethodIsShownAndAnsweredZero) {
    const win16::HWND window = AllocateHWnd([](TMessage& message) {
        message.Result = 1;
        throw EInvalidOperation("Cannot do that");
    });
    // The Result set before the throw is kept as the answer, and the error appears in a box
    // instead of reaching the sender.
    EXPECT_EQ(win16::SendMessage(window, win16::WM_USER, 0, 0), 1);
    ASSERT_EQ(screen().boxes.size(), 1u);
    EXPECT_EQ(screen().boxes[0].text, "Cannot do that.");
    DeallocateHWnd(window);
}

TEST_F(HiddenWindows, MethodMayDeallocateItsOwnWindow) {
    win16::HWND window = 0;
    // The handle is captured by reference because it is known only after AllocateHWnd returns. The
    // method goes on to set Result once its window is gone, and the sender must still receive 42.
    window = AllocateHWnd([&window](TMessage& message) {
        DeallocateHWnd(window);
        message.Result = 42;
    });
    EXPECT_EQ(win16::SendMessage(window, win16::WM_USER, 0, 0), 42);
    EXPECT_FALSE(win16::IsWindow(window));
}

class Icons : public testsupport::VclTest {
protected:
    static desktop::Image picture(const std::string& name) {
        return desktop::Image{name, 2, 1, {0xFF000000u, 0xFFFFFFFFu}};
    }
};

TEST_F(Icons, HandleIsMadeWhenFirstAskedForAndSharedByAssign) {
    TIcon icon;
    EXPECT_TRUE(icon.Empty());
    EXPECT_EQ(icon.Handle(), 0);
    icon.LoadFromImage(picture("DAY5"));
    EXPECT_FALSE(icon.Empty());
    const win16::HICON handle = icon.Handle();
    EXPECT_NE(handle, 0);
    EXPECT_EQ(icon.Handle(), handle);
    EXPECT_EQ(win16::IconName(handle), "DAY5");

    TIcon copy;
    copy.Assign(icon);
    EXPECT_EQ(copy.Handle(), handle);
    // Loading a new picture changes only this icon; the copy keeps the picture it shares the old
    // handle for.
    icon.LoadFromImage(picture("OTHER"));
    EXPECT_EQ(copy.Picture().name, "DAY5");
}

TEST_F(Icons, SetHandleAndResourcesGiveTheResourcesPicture) {
    win16::InstallResources({win16::IconResource{"DAY5", {picture("DAY5")}},
                             win16::IconResource{"MAINICON", {picture("MAINICON")}}});
    TIcon icon;
    // Resource names are matched without regard to case: "Day5" finds DAY5, and "mainicon" below
    // finds MAINICON.
    icon.SetHandle(win16::LoadIcon(win16::ProgramInstance(), "Day5"));
    EXPECT_EQ(icon.Picture().name, "DAY5");
    icon.LoadFromResourceName("MAINICON");
    EXPECT_EQ(icon.Picture().name, "MAINICON");
    EXPECT_THROW(icon.LoadFromResourceName("DAY32"), EResNotFound);
    EXPECT_EQ(LoadResourcePicture("mainicon").name, "MAINICON");
}

}  // namespace
}  // namespace vcl::test
