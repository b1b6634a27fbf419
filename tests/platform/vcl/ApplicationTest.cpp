/*
 * Drives the global Application against the scripted desktop that VclTest provides as screen(). A
 * test queues functions in loopSteps and then calls Run, whose loop carries them out one by one,
 * so most checks happen inside the loop; a step or a closed main form has to end it.
 * ApplicationRun covers forms, the taskbar button, messages and the clean-up through the exit
 * chain. ErrorBox covers how exceptions become message boxes, mostly by throwing from timer events
 * while the scripted clock is advanced.
 */
#include "vcl/Application.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "testsupport/VclTest.h"
#include "vcl/Timer.h"
#include "win16/Resources.h"
#include "win16/Windows.h"

namespace vcl::test {
namespace {

// Kept outside the fixture because form destructors and a plain exit procedure write to it as
// well. SetUp empties it for each test.
std::vector<std::string> events;

class TestForm : public TForm {
public:
    explicit TestForm(TComponent* owner) : TForm(owner) {
        // Assigned in the constructor because CreateForm fires OnCreate before it returns; a
        // handler set by the caller afterwards would come too late.
        OnCreate = [](TObject*) { events.push_back("create"); };
    }
    // The name is read at destruction, so a test that checks the order of destruction names its
    // forms first.
    ~TestForm() override { events.push_back("destroy " + Name()); }
};

class ApplicationRun : public testsupport::VclTest {
protected:
    void SetUp() override {
        VclTest::SetUp();
        events.clear();
        // A single pixel is enough, as the tests look only at the icon's name.
        desktop::Image icon{"MAINICON", 1, 1, {0xFFFFFF00u}};
        win16::InstallResources({win16::IconResource{"MAINICON", {icon}}});
    }
};

TEST_F(ApplicationRun, FirstFormIsTheMainFormAndItsCloseEndsTheLoop) {
    TestForm* form1 = nullptr;
    TestForm* form2 = nullptr;
    Application.CreateForm(form1);
    form1->SetName("Form1");
    Application.CreateForm(form2);
    form2->SetName("Form2");
    EXPECT_EQ(Application.MainForm(), form1);
    EXPECT_EQ(events, (std::vector<std::string>{"create", "create"}));

    Application.SetTitle("Vantrel");
    bool shownAtStart = false;
    // This runs inside Run below, not here. Only the main form is shown by the start. Closing
    // form2 leaves the loop running, while the close box of form1 ends it.
    screen().loopSteps.push_back([&] {
        shownAtStart = form1->Visible() && !form2->Visible() && screen().taskbarShown;
        EXPECT_EQ(screen().taskbarTitle, "Vantrel");
        EXPECT_EQ(screen().taskbarIcon, "MAINICON");
        form2->Show();
        form2->Close();
        EXPECT_FALSE(form2->Visible());
        screen().window("Form1")->pressCloseBox();
    });
    Application.Run();
    EXPECT_TRUE(shownAtStart);
    EXPECT_TRUE(Application.Terminated());
    EXPECT_EQ(screen().runs, 1);

    // The clean-up waits in the exit chain and frees the forms, the last-made first.
    ASSERT_NE(ExitProc, nullptr);
    RunExitChain();
    EXPECT_EQ(events,
              (std::vector<std::string>{"create", "create", "destroy Form2", "destroy Form1"}));
    EXPECT_EQ(Application.MainForm(), nullptr);
}

// A plain function, since ExitProc takes a function pointer and a capturing lambda would not
// convert to one.
void earlierExitProcedure() {
    events.push_back("earlier exit procedure");
}

TEST_F(ApplicationRun, CleanUpRunsBeforeTheExitProceduresInstalledEarlier) {
    TestForm* form = nullptr;
    Application.CreateForm(form);
    form->SetName("Form1");
    // The assignment replaces whatever ExitProc held after CreateForm. The clean-up must therefore
    // be linked in later, in front of this procedure, and so runs before it.
    ExitProc = earlierExitProcedure;
    Application.Terminate();
    Application.Run();
    // Terminate came before Run, so the loop was never entered, yet the clean-up is still in the
    // chain.
    EXPECT_EQ(screen().runs, 0);
    RunExitChain();
    EXPECT_EQ(events,
              (std::vector<std::string>{"create", "destroy Form1", "earlier exit procedure"}));
}

TEST_F(ApplicationRun, HidingTheApplicationWindowHidesTheTaskbarButton) {
    TestForm* form = nullptr;
    Application.CreateForm(form);
    screen().loopSteps.push_back([&] {
        EXPECT_TRUE(screen().taskbarShown);
        win16::ShowWindow(Application.Handle(), win16::SW_HIDE);
        EXPECT_FALSE(screen().taskbarShown);
        // A new title must not bring the hidden button back; it is kept and appears once the
        // window is shown again.
        Application.SetTitle("Renamed");
        EXPECT_FALSE(screen().taskbarShown);
        win16::ShowWindow(Application.Handle(), win16::SW_SHOW);
        EXPECT_EQ(screen().taskbarTitle, "Renamed");
        Application.Terminate();
    });
    Application.Run();
    EXPECT_TRUE(screen().taskbarShown);
}

TEST_F(ApplicationRun, AnotherStartShowsTheHiddenMainFormAgain) {
    TestForm* form1 = nullptr;
    TestForm* form2 = nullptr;
    Application.CreateForm(form1);
    Application.CreateForm(form2);
    screen().loopSteps.push_back([&] {
        form1->Hide();
        // A second start brings back the main form alone; form2 was never shown and stays hidden.
        screen().reopen();
        EXPECT_TRUE(form1->Visible());
        EXPECT_FALSE(form2->Visible());
        Application.Terminate();
    });
    Application.Run();
}

TEST_F(ApplicationRun, PostedMessagesAreDispatchedByTheLoopAndByProcessMessages) {
    int delivered = 0;
    const win16::HWND window = AllocateHWnd([&](TMessage& message) {
        if (message.Msg == win16::WM_USER) {
            ++delivered;
        }
    });
    TestForm* form = nullptr;
    Application.CreateForm(form);
    // Posting only queues the message. The loop dispatches it between the two steps, so the second
    // step already counts 1.
    screen().loopSteps.push_back([&] { win16::PostMessage(window, win16::WM_USER, 0, 0); });
    screen().loopSteps.push_back([&] {
        EXPECT_EQ(delivered, 1);
        Application.Terminate();
    });
    Application.Run();
    // The loop has ended by now, so this message waits until ProcessMessages takes it from the
    // queue.
    win16::PostMessage(window, win16::WM_USER, 0, 0);
    Application.ProcessMessages();
    EXPECT_EQ(delivered, 2);
    DeallocateHWnd(window);
}

class ErrorBox : public testsupport::VclTest {};

TEST_F(ErrorBox, ShowsTheMessageWithAFullStopUnderTheTitleCutTo63) {
    const std::string longTitle(70, 'T');
    struct Case {
        std::string title;
        std::string message;
        std::string text;
        std::string caption;
    };
    // The stop is added without a look at how the message ends, so "Ends with a stop." gets a
    // second one. A title of 70 characters loses its last 7 in the caption.
    const Case cases[] = {
        {"Vantrel", "Unable to write to /opt/VANTREL.INI", "Unable to write to /opt/VANTREL.INI.",
         "Vantrel"},
        {longTitle, "File access denied", "File access denied.", longTitle.substr(0, 63)},
        {"Vantrel", "Ends with a stop.", "Ends with a stop..", "Vantrel"},
    };
    for (const Case& c : cases) {
        Application.SetTitle(c.title);
        Application.ShowException(Exception(c.message));
        // Must be fatal, because back() on an empty list is undefined.
        ASSERT_FALSE(screen().boxes.empty());
        const testsupport::ShownBox& box = screen().boxes.back();
        EXPECT_EQ(box.text, c.text);
        EXPECT_EQ(box.caption, c.caption);
        EXPECT_EQ(box.icon, desktop::MessageIcon::Stop);
        EXPECT_EQ(box.buttons, desktop::MessageButtons::Ok);
    }
}

TEST_F(ErrorBox, TitleDefaultsToTheExecutablesName) {
    // Folder and extension are dropped, and no title has been set that would take precedence.
    Application.SetExeName("/opt/tools/vantrel.exe");
    EXPECT_EQ(Application.Title(), "vantrel");
}

TEST_F(ErrorBox, ErrorInAnEventEndsThatEventOnlyAndTheProgramGoesOn) {
    TTimer timer(nullptr);
    int ticks = 0;
    timer.SetInterval(100);
    timer.SetOnTimer([&](TObject*) {
        ++ticks;
        throw EInOutError(5);
    });
    // With an interval of 100 ms, 250 ms hold the ticks at 100 and 200. The second one shows that
    // the first exception did not stop the timer.
    screen().advance(std::chrono::milliseconds(250));
    EXPECT_EQ(ticks, 2);
    ASSERT_EQ(screen().boxes.size(), 2u);
    EXPECT_EQ(screen().boxes[0].text, "File access denied.");
}

TEST_F(ErrorBox, AnyStandardErrorInAnEventIsShownTheSameWayAndTheProgramGoesOn) {
    Application.SetTitle("Vantrel");
    TTimer timer(nullptr);
    int ticks = 0;
    timer.SetInterval(100);
    timer.SetOnTimer([&](TObject*) {
        ++ticks;
        // Not one of the library's own exceptions: its what() text takes the place of the message
        // and gets the same full stop.
        throw std::runtime_error("no window handles left");
    });
    screen().advance(std::chrono::milliseconds(250));
    EXPECT_EQ(ticks, 2);
    ASSERT_EQ(screen().boxes.size(), 2u);
    const testsupport::ShownBox& box = screen().boxes.back();
    EXPECT_EQ(box.text, "no window handles left.");
    EXPECT_EQ(box.caption, "Vantrel");
    EXPECT_EQ(box.icon, desktop::MessageIcon::Stop);
    EXPECT_EQ(box.buttons, desktop::MessageButtons::Ok);
}

TEST_F(ErrorBox, AFailureOfTheDesktopItselfIsNotTheProgramsErrorAndGoesThrough) {
    TTimer timer(nullptr);
    timer.SetInterval(100);
    timer.SetOnTimer([](TObject*) { throw desktop::Failure("the script ends"); });
    // A failure of the desktop has to reach the test; shown as a box it would be swallowed. The
    // 150 ms hold just one tick.
    EXPECT_THROW(screen().advance(std::chrono::milliseconds(150)), desktop::Failure);
    EXPECT_TRUE(screen().boxes.empty());
}

TEST_F(ErrorBox, ErrorInOnCreateIsShownAndTheFormIsMadeAllTheSame) {
    class FailingForm : public TForm {
    public:
        explicit FailingForm(TComponent* owner) : TForm(owner) {
            OnCreate = [](TObject*) { throw EOutOfResources("Not enough timers available"); };
        }
    };
    FailingForm* form = nullptr;
    // The exception is caught around the event, not around the construction, so form is still
    // assigned and becomes the main form.
    Application.CreateForm(form);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Application.MainForm(), form);
    ASSERT_EQ(screen().boxes.size(), 1u);
    EXPECT_EQ(screen().boxes[0].text, "Not enough timers available.");
}

TEST_F(ApplicationRun, EndOfSessionAsksEveryWindowTheLibraryMade) {
    TestForm* form = nullptr;
    Application.CreateForm(form);
    bool refuse = true;
    const win16::HWND window = AllocateHWnd([&](TMessage& message) {
        if (message.Msg == win16::WM_QUERYENDSESSION) {
            // Zero refuses the end of the session and one agrees. This window belongs to no form,
            // which shows that more than the forms are asked.
            message.Result = refuse ? 0 : 1;
        }
    });
    screen().loopSteps.push_back([&] {
        EXPECT_FALSE(screen().askEndSession());
        refuse = false;
        EXPECT_TRUE(screen().askEndSession());
        Application.Terminate();
    });
    Application.Run();
    // The window's handler refers to locals of this test, so the window goes before they do.
    DeallocateHWnd(window);
}

}  // namespace
}  // namespace vcl::test
