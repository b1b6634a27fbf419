// The form above, on the headless desktop, run by Application.Run() from a script; each test
// compares the whole transcript, line by line, with what a user would have seen.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ScriptedForm.h"
#include "desktop/Desktop.h"
#include "desktop/headless/HeadlessDesktop.h"
#include "desktop/headless/ScriptError.h"
#include "testsupport/TempFolder.h"
#include "vcl/Application.h"
#include "vcl/SysUtils.h"
#include "vcl/System.h"
#include "vcl/Testing.h"
#include "win16/Resources.h"
#include "win16/Testing.h"
#include "win32/Testing.h"

namespace vcl::test {
namespace {

using ::testing::ElementsAreArray;
using ::testing::ResultOf;

// A newline at the very end adds no empty line: "a\nb\n" gives two lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// A process that has ended cannot be asked for its tray window, so the first window number
// of the transcript reads as "H"; any other keeps its number and shows as a difference.
std::vector<std::string> LinesWithTrayWindowNamed(const std::string& text) {
    constexpr std::string_view kField = "hwnd=";
    std::string first;
    std::vector<std::string> lines = Lines(text);
    for (std::string& line : lines) {
        const std::size_t at = line.find(kField);
        if (at == std::string::npos) {
            continue;
        }
        const std::size_t digits = at + kField.size();
        // When no blank follows the number, end is npos, and the count end - digits is still large
        // enough for substr to take the rest of the line.
        const std::size_t end = line.find(' ', digits);
        const std::string number = line.substr(digits, end - digits);
        // If the first line with a window says hwnd=12, each later hwnd=12 becomes hwnd=H as well,
        // while hwnd=14 stays as it is and fails the comparison.
        if (first.empty()) {
            first = number;
        }
        if (number == first) {
            line.replace(digits, number.size(), "H");
        }
    }
    return lines;
}

std::string Script(const std::vector<std::string>& lines) {
    std::string script;
    for (const std::string& line : lines) {
        script += line + "\n";
    }
    return script;
}

std::string TrayLine(const std::string& verb, const std::string& window, int flags,
                     const std::string& icon, const std::string& tip) {
    // The flags of 7 used by the callers are the sum of 1, 2 and 4 that TShellIcon puts into its
    // record: callback message, icon and tip.
    return "tray " + verb + " hwnd=" + window + " id=0 flags=" + std::to_string(flags) +
           " icon=" + icon + " tip=\"" + tip + "\" -> 1";
}

// The form puts its icon into the tray as it is made; Run then shows the taskbar button and
// the form.
std::vector<std::string> StartLines(const std::string& window) {
    // The design asks for a client area of 240 by 100; the window shown is 248 by 127 because
    // frame and caption add 8 and 27. The taskbar shows the application's title, not the form's
    // caption.
    return {
        TrayLine("add", window, 7, "SCRIPTED", "Scripted tray"),
        "taskbar show \"Plot Desk\"",
        "window ScriptedForm show 100,80 248x127 \"Scripted\"",
    };
}

// The position is the cursor's, not the form's, so a script must send "cursor 900 740" before the
// tray click for this line to match. "right" comes from the design's paRight.
constexpr const char* kMenuLine = "menu at 900,740 right: \"Hello\" | \"Open...\" | - | \"Close\"";

class ScriptedSession : public ::testing::Test {
protected:
    void SetUp() override {
        // The application, ExitProc and the state behind the two layers are shared by the whole
        // process, so each test clears them before it starts and again when it ends.
        win16::testing::Reset();
        win32::testing::Reset();
        vcl::testing::ResetApplication();
        ExitProc = nullptr;
        // Two pixels are picture enough: the transcript names the icon by its resource.
        const desktop::Image picture{
            std::string(kScriptedIconName), 2, 1, {0xFF000000u, 0xFFFFFF00u}};
        // This has to come before Start, because the form's constructor already loads the icon by
        // this name.
        win16::InstallResources({{std::string(kScriptedIconName), {picture}}});
        Application.SetTitle("Plot Desk");
    }

    void TearDown() override {
        // The application is reset while the desktop is still installed, the reverse of Start,
        // which installs the desktop before it makes the form.
        vcl::testing::ResetApplication();
        ExitProc = nullptr;
        // The death test installs its desktop only in the child process, so the parent may have
        // none to remove here.
        if (desktop::installed()) {
            desktop::uninstall();
        }
        win32::testing::Reset();
        win16::testing::Reset();
    }

    // The desktop keeps the transcript itself.
    desktop::headless::HeadlessDesktop& Start(const std::string& script) {
        auto owned = std::make_unique<desktop::headless::HeadlessDesktop>(script);
        // Only the ownership moves to install, not the object, so the reference stays good until
        // the desktop is uninstalled in TearDown.
        desktop::headless::HeadlessDesktop& screen = *owned;
        desktop::install(std::move(owned));
        // The form's constructor puts its icon into the tray at once, and the desktop must be
        // there to record it.
        Application.CreateForm(form_);
        return screen;
    }

    // Reads the number from the living form, so the tests ask for it before Run and keep the text
    // for the comparison after the exit chain.
    std::string TrayWindow() const { return std::to_string(form_->TrayIcon1->Window()); }

    TScriptedForm* form_ = nullptr;
};

TEST_F(ScriptedSession, EveryLayerAnswersTheScriptUntilTheMenuClosesTheMainForm) {
    testsupport::TempFolder folder;
    const std::string plot = folder.write("plot.hgl", "IN;SP1;\r\nPA0,0;\r\n");
    const std::string missing = folder.file("missing.hgl");
    // Each line that opens a box, menu or dialog is followed by the line that answers it. The
    // waits of 2999 and 1 add up to the timer's 3000, so the form must hide after the second and
    // not the first. The wait of 10000 would bring three more ticks if the timer were still
    // running.
    const std::string script = Script({
        "click ScriptedForm.Button1",
        "answer no",
        "cursor 900 740",
        "tray click left",
        "menu \"Hello\"",
        "tray click right",
        "menu \"Open...\"",
        "files \"" + plot + "\"",
        "tray click left",
        "menu \"Open...\"",
        "files \"" + missing + "\"",
        "answer ok",
        "wait 2999",
        "wait 1",
        "wait 10000",
        "tray click left",
        "menu \"Close\"",
        // Never taken: the loop has ended, and the hidden form could not be clicked.
        "click ScriptedForm.Button1",
    });
    desktop::headless::HeadlessDesktop& screen = Start(script);
    const std::string window = TrayWindow();

    Application.Run();
    EXPECT_TRUE(Application.Terminated());
    EXPECT_TRUE(screen.timers().empty()) << "the tick stopped its timer";
    ASSERT_NE(Application.MainForm(), nullptr) << "closing the main form only ends the loop";
    // What Halt runs before it ends the process.
    RunExitChain();

    std::vector<std::string> expected = StartLines(window);
    // Both mouse buttons open the same menu, and the second dialog starts in the folder of the
    // first file. The missing file leads to a message box and no new label text. The icon leaves
    // the tray only at the end, when the exit chain runs, not when the menu closes the form.
    const std::vector<std::string> session = {
        "> click ScriptedForm.Button1",
        "messagebox question yesno \"Keep the changes?\" caption \"Scripted\"",
        "> answer no",
        "text ScriptedForm.Label1 \"Changes dropped\"",
        "> cursor 900 740",
        "> tray click left",
        kMenuLine,
        "> menu \"Hello\"",
        "text ScriptedForm.Label1 \"Hello from the tray\"",
        "> tray click right",
        kMenuLine,
        "> menu \"Open...\"",
        "dialog open \"Open plot\" dir \"\" filter \"Plot files|*.hgl|All files|*\"",
        "> files \"" + plot + "\"",
        "text ScriptedForm.Label1 \"IN;SP1;\"",
        "> tray click left",
        kMenuLine,
        "> menu \"Open...\"",
        "dialog open \"Open plot\" dir \"" + ExtractFilePath(plot) +
            "\" filter \"Plot files|*.hgl|All files|*\"",
        "> files \"" + missing + "\"",
        "messagebox stop ok \"File not found.\" caption \"Plot Desk\"",
        "> answer ok",
        "> wait 2999",
        "> wait 1",
        "window ScriptedForm hide",
        "> wait 10000",
        "> tray click left",
        kMenuLine,
        "> menu \"Close\"",
        TrayLine("delete", window, 7, "SCRIPTED", "Scripted tray"),
    };
    expected.insert(expected.end(), session.begin(), session.end());
    EXPECT_THAT(Lines(screen.transcript()), ElementsAreArray(expected));
    EXPECT_EQ(win32::testing::TrayIconCount(), 0u);
    EXPECT_EQ(ExitProc, nullptr) << "the chain ran to its end";
}

// The session's end asks every window of the library; the icon's window takes the icon out,
// and the form's destruction later must not ask the shell a second time.
TEST_F(ScriptedSession, TheSessionsEndTakesTheIconOutOnceAndTheProgramGoesOn) {
    // The close after endsession is there to show that the loop still takes script lines once the
    // session's end has been agreed to.
    desktop::headless::HeadlessDesktop& screen = Start("endsession\nclose ScriptedForm\n");
    const std::string window = TrayWindow();

    Application.Run();
    EXPECT_EQ(win32::testing::TrayIconCount(), 0u);
    RunExitChain();

    std::vector<std::string> expected = StartLines(window);
    // The delete line stands before the agreement and appears just once, though the exit chain
    // runs afterwards: the icon remembers that it has already been taken out.
    const std::vector<std::string> session = {
        "> endsession",
        TrayLine("delete", window, 7, "SCRIPTED", "Scripted tray"),
        "endsession -> yes",
        "> close ScriptedForm",
    };
    expected.insert(expected.end(), session.begin(), session.end());
    EXPECT_THAT(Lines(screen.transcript()), ElementsAreArray(expected));
    EXPECT_EQ(win32::testing::TrayIconCount(), 0u);
}

using ScriptedSessionDeathTest = ScriptedSession;

TEST_F(ScriptedSessionDeathTest, TheCloseBoxOfTheMainFormEndsTheProgramWithTheIconOutOfTheTray) {
    // The child process picks its own window number, which the parent cannot know, so the expected
    // lines say "H".
    std::vector<std::string> expected = StartLines("H");
    const std::vector<std::string> end = {
        "> close ScriptedForm",
        TrayLine("delete", "H", 7, "SCRIPTED", "Scripted tray"),
        "exit 0",
    };
    expected.insert(expected.end(), end.begin(), end.end());
    // The block runs in a child process, where Halt can really end the program. Its transcript
    // goes to std::cerr because that is the output the matcher gets to see. The click after the
    // close must leave no line, since the loop has ended by then.
    EXPECT_EXIT(
        {
            std::istringstream script("close ScriptedForm\nclick ScriptedForm.Button1\n");
            desktop::install(
                std::make_unique<desktop::headless::HeadlessDesktop>(script, std::cerr));
            Application.CreateForm(form_);
            Application.Run();
            Halt(0);
        },
        ::testing::ExitedWithCode(0),
        ResultOf(LinesWithTrayWindowNamed, ElementsAreArray(expected)));
}

struct ScriptFault {
    const char* what;
    const char* script;
    int line;
    const char* message;
};

// The test library finds this by its name and prints the short label; without it the struct would
// be shown as raw bytes.
void PrintTo(const ScriptFault& fault, std::ostream* out) {
    *out << fault.what;
}

class ScriptFaults : public ScriptedSession, public ::testing::WithParamInterface<ScriptFault> {};

TEST_P(ScriptFaults, LeaveApplicationRunNamingTheirLine) {
    const ScriptFault& fault = GetParam();
    Start(fault.script);
    try {
        // A script fault leaves Run as an exception, unlike an error in a handler, which ends up
        // in a message box. Reaching the next line means that the fault went unnoticed.
        Application.Run();
        ADD_FAILURE() << "the script ran to its end";
    } catch (const desktop::headless::ScriptError& error) {
        EXPECT_EQ(error.lineNumber(), fault.line);
        EXPECT_STREQ(error.what(), fault.message);
    }
}

// The first text of each case also becomes part of the test's name, so it must be unique and made
// of letters and digits. A script that ends too early is reported at its last line.
INSTANTIATE_TEST_SUITE_P(
    Scripts, ScriptFaults,
    ::testing::Values(
        ScriptFault{"MenuAnswerWithNoMenuOpen",
                    "click ScriptedForm.Button1\nanswer yes\n# the box is closed now\n"
                    "menu \"Hello\"\n",
                    4, "script line 4: no menu is open: menu \"Hello\""},
        ScriptFault{"MenuAnswerMissing",
                    "cursor 900 740\ntray click left\nclick ScriptedForm.Button1\n", 3,
                    "script line 3: a menu is open and wants its answer: click "
                    "ScriptedForm.Button1"},
        ScriptFault{"ScriptEndsWhileTheMenuIsOpen", "tray click left\n", 1,
                    "script line 1: the script ends while a menu is open"},
        ScriptFault{"MenuAnswerForTheDialogOfAnItem",
                    "tray click left\nmenu \"Open...\"\nmenu \"Hello\"\n", 3,
                    "script line 3: a file dialog is open and wants its answer: menu \"Hello\""}),
    [](const ::testing::TestParamInfo<ScriptFault>& param) { return param.param.what; });

}  // namespace
}  // namespace vcl::test
