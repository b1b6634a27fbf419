/*
 * Checks the 16-bit window calls by logging what reaches the window procedures. Windows made by
 * the fixture append each call to one shared list and return a fixed answer, so a test compares
 * the whole list for order and arguments. Sent messages show up there at once, posted ones only
 * after DispatchPendingMessages. The window state is reset before and after each test, and a fake
 * desktop catches wake requests and broadcast records.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/FakeDesktop.h"
#include "win16/GlobalMemory.h"
#include "win16/Testing.h"
#include "win16/Windows.h"

namespace {

using namespace win16;

// One call of a window procedure. The defaulted comparison covers all four fields, so comparing
// two vectors checks order and arguments together.
struct Delivery {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Delivery&) const = default;
};

class Windows16 : public ::testing::Test {
protected:
    void SetUp() override { win16::testing::Reset(); }
    void TearDown() override { win16::testing::Reset(); }

    // The procedure captures the fixture, so it must not be called once the fixture is gone;
    // TearDown resets the windows before that. It logs and answers every message alike, WM_DESTROY
    // included.
    HWND window(LRESULT answer = 0) {
        return CreateWindow([this, answer](HWND h, UINT m, WPARAM w, LPARAM l) {
            deliveries.push_back({h, m, w, l});
            return answer;
        });
    }

    std::vector<Delivery> deliveries;
    testsupport::InstalledFakeDesktop desktop;
};

TEST_F(Windows16, SendCallsTheProcedureAtOnceAndPostWaitsForThePump) {
    const HWND a = window(17);
    EXPECT_EQ(SendMessage(a, WM_USER, 1, -2), 17);
    EXPECT_EQ(deliveries, (std::vector<Delivery>{{a, WM_USER, 1, -2}}));

    deliveries.clear();
    const HWND b = window();
    EXPECT_TRUE(PostMessage(b, WM_USER + 1, 2, 3));
    EXPECT_TRUE(PostMessage(a, WM_USER + 2, 4, 5));
    // Each post asks for its own wake-up, even though the queue already holds a message at the
    // second one.
    EXPECT_EQ(desktop->wakeRequests, 2);
    EXPECT_TRUE(deliveries.empty());
    EXPECT_EQ(DispatchPendingMessages(), 2u);
    EXPECT_EQ(deliveries, (std::vector<Delivery>{{b, WM_USER + 1, 2, 3}, {a, WM_USER + 2, 4, 5}}));
    EXPECT_EQ(DispatchPendingMessages(), 0u);
}

TEST_F(Windows16, MessagesPostedWhileThePumpRunsWaitForItsNextRound) {
    HWND self = 0;
    int rounds = 0;
    // The procedure posts again on its first and second call but not on its third. A pump that ran
    // until the queue was empty would return 3 at once; one that takes only what was queued at its
    // start returns 1, 1, 1 and then 0.
    self = CreateWindow([&](HWND, UINT, WPARAM, LPARAM) {
        if (++rounds < 3) {
            PostMessage(self, WM_USER, 0, 0);
        }
        return 0;
    });
    PostMessage(self, WM_USER, 0, 0);
    EXPECT_EQ(DispatchPendingMessages(), 1u);
    EXPECT_EQ(PendingMessageCount(), 1u);
    EXPECT_EQ(DispatchPendingMessages(), 1u);
    EXPECT_EQ(DispatchPendingMessages(), 1u);
    EXPECT_EQ(DispatchPendingMessages(), 0u);
    EXPECT_EQ(rounds, 3);
}

TEST_F(Windows16, DestroyingSendsWmDestroyAndDropsItsQueuedMessages) {
    const HWND a = window();
    const HWND b = window();
    // The messages alternate between the windows, so dropping those of a has to step over the one
    // for b and leave it queued.
    PostMessage(a, WM_USER, 1, 0);
    PostMessage(b, WM_USER, 2, 0);
    PostMessage(a, WM_USER, 3, 0);
    EXPECT_TRUE(DestroyWindow(a));
    EXPECT_EQ(deliveries, (std::vector<Delivery>{{a, WM_DESTROY, 0, 0}}));
    EXPECT_FALSE(IsWindow(a));
    EXPECT_FALSE(DestroyWindow(a));
    EXPECT_EQ(SendMessage(a, WM_USER, 0, 0), 0);
    EXPECT_FALSE(PostMessage(a, WM_USER, 0, 0));

    deliveries.clear();
    // Dropped messages do not count as dispatched: three were posted, one is left.
    EXPECT_EQ(DispatchPendingMessages(), 1u);
    EXPECT_EQ(deliveries, (std::vector<Delivery>{{b, WM_USER, 2, 0}}));
}

TEST_F(Windows16, AWindowMayDestroyItselfFromItsOwnProcedure) {
    HWND self = 0;
    int destroys = 0;
    self = CreateWindow([&](HWND h, UINT m, WPARAM, LPARAM) {
        // DestroyWindow calls this same procedure again with WM_DESTROY while the WM_CLOSE call is
        // still running. The procedure must therefore stay alive until the outer call has returned
        // its 5.
        if (m == WM_CLOSE) {
            DestroyWindow(h);
            return 5;
        }
        destroys += m == WM_DESTROY ? 1 : 0;
        return 0;
    });
    EXPECT_EQ(SendMessage(self, WM_CLOSE, 0, 0), 5);
    EXPECT_FALSE(IsWindow(self));
    EXPECT_EQ(destroys, 1);
}

TEST_F(Windows16, HandlesAreNotGivenOutAgainSoon) {
    std::vector<HWND> seen;
    for (int i = 0; i < 100; ++i) {
        // Each window is destroyed before the next is created, so an allocator that handed out the
        // lowest free handle would repeat itself on the second round.
        const HWND h = window();
        EXPECT_NE(h, 0);
        EXPECT_NE(h, HWND_BROADCAST);
        for (HWND earlier : seen) {
            ASSERT_NE(h, earlier);
        }
        seen.push_back(h);
        DestroyWindow(h);
    }
}

TEST_F(Windows16, BroadcastReachesEveryWindowInCreationOrderAndIsRecorded) {
    const HWND a = window(1);
    const HWND b = window(2);
    const HWND c = window(3);
    // With b gone, the broadcast must skip it and keep a before c. Their answers 1 and 3 are not
    // passed on: the broadcast returns 0.
    DestroyWindow(b);
    deliveries.clear();
    FarText section("windows");
    EXPECT_EQ(
        SendMessage(HWND_BROADCAST, WM_WININICHANGE, 0, static_cast<LPARAM>(section.pointer())), 0);
    EXPECT_EQ(deliveries, (std::vector<Delivery>{
                              {a, WM_WININICHANGE, 0, static_cast<LPARAM>(section.pointer())},
                              {c, WM_WININICHANGE, 0, static_cast<LPARAM>(section.pointer())}}));
    SendMessage(HWND_BROADCAST, WM_QUERYENDSESSION, 0, 0);
    EXPECT_EQ(desktop->records, (std::vector<std::string>{"broadcast WM_WININICHANGE \"windows\"",
                                                          "broadcast 0x0011"}));

    deliveries.clear();
    EXPECT_TRUE(PostMessage(HWND_BROADCAST, WM_USER, 9, 0));
    EXPECT_EQ(DispatchPendingMessages(), 2u);
    EXPECT_EQ(deliveries, (std::vector<Delivery>{{a, WM_USER, 9, 0}, {c, WM_USER, 9, 0}}));
}

TEST_F(Windows16, ShowWindowSendsWmShowWindowOnlyWhenVisibilityChanges) {
    const HWND a = window();
    EXPECT_FALSE(IsWindowVisible(a)) << "windows are hidden at creation";
    // The result is the visibility before the call, not after it. The four calls return FALSE,
    // TRUE, TRUE, FALSE, and only the first and third change anything, hence two messages.
    EXPECT_EQ(ShowWindow(a, SW_SHOWNORMAL), FALSE);
    EXPECT_EQ(ShowWindow(a, SW_SHOW), TRUE);
    EXPECT_TRUE(IsWindowVisible(a));
    EXPECT_EQ(ShowWindow(a, SW_HIDE), TRUE);
    EXPECT_EQ(ShowWindow(a, SW_HIDE), FALSE);
    EXPECT_EQ(deliveries,
              (std::vector<Delivery>{{a, WM_SHOWWINDOW, 1, 0}, {a, WM_SHOWWINDOW, 0, 0}}));
}

TEST_F(Windows16, CaptureIsSetReturnedAndReleased) {
    const HWND a = window();
    const HWND b = window();
    EXPECT_EQ(SetCapture(a), 0);
    EXPECT_EQ(SetCapture(b), a);
    EXPECT_EQ(GetCapture(), b);
    // An unknown handle still returns the current capture window, so the result alone does not
    // tell that the call was refused.
    EXPECT_EQ(SetCapture(0x4321), b) << "no window, no change";
    EXPECT_EQ(GetCapture(), b);
    DestroyWindow(b);
    EXPECT_EQ(GetCapture(), 0) << "a destroyed window loses the capture";
    SetCapture(a);
    ReleaseCapture();
    EXPECT_EQ(GetCapture(), 0);
}

}  // namespace
