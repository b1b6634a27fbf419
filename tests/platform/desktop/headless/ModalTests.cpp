/*
 * Checks how the headless desktop asks its modal questions: popupMenu, messageBox and openFiles
 * each write the question to the transcript, then take the answer from the next script line and
 * echo it after "> ". Most menu tests ask from a tray handler while run() plays the script, so the
 * click is read before the answer. The box and file tests call the desktop directly, without
 * run(), and the script then starts with the answer. An answer that does not fit is thrown as a
 * ScriptError with the number of its line. The last two tests add a wake handler, which runs after
 * the question is written and before its answer is read.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "desktop/headless/HeadlessDesktop.h"
#include "desktop/headless/ScriptError.h"

namespace desktop::headless {
namespace {

MenuEntry entry(std::string caption) {
    MenuEntry item;
    item.caption = std::move(caption);
    return item;
}

MenuEntry checkedEntry(std::string caption) {
    MenuEntry item = entry(std::move(caption));
    item.checked = true;
    return item;
}

MenuEntry separator() {
    MenuEntry item;
    item.separator = true;
    return item;
}

// The separator takes an index like any other entry: "Close" is 0, the separator 1, the checked
// entry 2, the empty caption 3 and "Fix HPGL" 4. The quotes and the backslash in entry 2 test the
// escaping, both in the script and in the transcript.
const std::vector<MenuEntry> kTrayMenu{
    entry("Close"), separator(), checkedEntry("HP \"Laser\" \\ 4"), entry(""), entry("Fix HPGL"),
};

// Runs the desktop's script with a tray icon whose button release asks `question`.
template <typename Question>
std::string runWithQuestion(HeadlessDesktop& desktop, Question question) {
    // The icon must be held until run() returns, since destroying it takes it out of the tray and
    // the click would find no handler.
    auto icon =
        desktop.addTrayIcon({}, "", TrayEvents{.mouse = [&](MouseButton, TrayAction action) {
                                // A click reports a press and a release; acting on the release
                                // alone asks the question once per click.
                                if (action == TrayAction::Release) {
                                    question();
                                }
                            }});
    // A ScriptError thrown inside the question passes through the handler and out of run() to the
    // test.
    desktop.run();
    return desktop.transcript();
}

TEST(HeadlessPopupMenu, WritesItsEntriesAndTakesTheAnswer) {
    struct Case {
        std::string answer;
        std::optional<std::size_t> chosen;
    };
    // A quoted answer chooses by caption and a bare number by index. The empty caption "" is a
    // real choice, entry 3, and differs from dismiss, which gives no value.
    const std::vector<Case> cases{
        {"menu \"Fix HPGL\"", 4},
        {"menu \"HP \\\"Laser\\\" \\\\ 4\"", 2},
        {"menu \"\"", 3},
        {"menu 0", 0},
        {"menu dismiss", std::nullopt},
    };
    for (const Case& c : cases) {
        HeadlessDesktop desktop("cursor 1000 750\ntray click left\n" + c.answer + "\n");
        // 99 is no entry's index, so a question that was never asked cannot be mistaken for a
        // dismissed menu.
        std::optional<std::size_t> chosen = 99;
        std::string transcript = runWithQuestion(desktop, [&] {
            // The script's cursor line sets the position read here, so 1000 750 comes back in the
            // transcript as "menu at 1000,750".
            chosen = desktop.popupMenu(desktop.cursorPosition(), MenuAlignment::Right, kTrayMenu);
        });
        EXPECT_EQ(chosen, c.chosen) << c.answer;
        EXPECT_EQ(
            transcript,
            "> cursor 1000 750\n"
            "> tray click left\n"
            "menu at 1000,750 right: \"Close\" | - | [x] \"HP \\\"Laser\\\" \\\\ 4\" | \"\" | "
            "\"Fix HPGL\"\n"
            "> " +
                c.answer + "\n");
    }
}

TEST(HeadlessPopupMenu, LeftAlignedAndEmptyMenusAreWritten) {
    HeadlessDesktop desktop("tray click left\nmenu dismiss\n");
    runWithQuestion(desktop, [&] { desktop.popupMenu({5, 6}, MenuAlignment::Left, {}); });
    // The line breaks at both ends of the searched text pin the whole line: an empty menu ends
    // right after its colon, with no trailing blank.
    EXPECT_NE(desktop.transcript().find("\nmenu at 5,6 left:\n"), std::string::npos);
}

TEST(HeadlessPopupMenu, WrongAnswersAreScriptErrors) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"menu \"Quit\"", "script line 2: no menu item has this caption: menu \"Quit\""},
        {"menu 1", "script line 2: a separator cannot be chosen: menu 1"},
        {"menu 5", "script line 2: number out of range: menu 5"},
        {"menu -1", "script line 2: number out of range: menu -1"},
        {"menu first", "script line 2: not a number: menu first"},
        {"wait 10", "script line 2: a menu is open and wants its answer: wait 10"},
        {"answer ok", "script line 2: a menu is open and wants its answer: answer ok"},
        {"# only a comment", "script line 2: the script ends while a menu is open"},
    };
    for (const auto& [answer, message] : cases) {
        HeadlessDesktop desktop("tray click left\n" + answer + "\n");
        try {
            runWithQuestion(desktop,
                            [&] { desktop.popupMenu({}, MenuAlignment::Right, kTrayMenu); });
            // Reached only when nothing was thrown, that is, when the wrong answer was accepted.
            ADD_FAILURE() << answer << " was taken";
        } catch (const ScriptError& error) {
            EXPECT_EQ(error.what(), message);
        }
    }
}

TEST(HeadlessMessageBox, WritesItselfAndTakesOnlyAnOfferedAnswer) {
    struct Case {
        MessageIcon icon;
        MessageButtons buttons;
        std::string style;
        std::string answer;
        std::optional<MessageAnswer> expected;  // std::nullopt: a script error
    };
    // There are two kinds of wrong answer: one that exists but is not offered by these buttons,
    // such as ok for yesno, and a word that is no answer at all, "maybe".
    const std::vector<Case> cases{
        {MessageIcon::Question, MessageButtons::YesNo, "question yesno", "no", MessageAnswer::No},
        {MessageIcon::Question, MessageButtons::YesNo, "question yesno", "ok", std::nullopt},
        {MessageIcon::Stop, MessageButtons::Ok, "stop ok", "ok", MessageAnswer::Ok},
        {MessageIcon::Stop, MessageButtons::Ok, "stop ok", "cancel", std::nullopt},
        {MessageIcon::None, MessageButtons::OkCancel, "none okcancel", "cancel",
         MessageAnswer::Cancel},
        {MessageIcon::Exclamation, MessageButtons::YesNoCancel, "exclamation yesnocancel", "cancel",
         MessageAnswer::Cancel},
        {MessageIcon::Information, MessageButtons::RetryCancel, "information retrycancel", "retry",
         MessageAnswer::Retry},
        {MessageIcon::Stop, MessageButtons::AbortRetryIgnore, "stop abortretryignore", "ignore",
         MessageAnswer::Ignore},
        {MessageIcon::Stop, MessageButtons::AbortRetryIgnore, "stop abortretryignore", "yes",
         std::nullopt},
        {MessageIcon::Stop, MessageButtons::Ok, "stop ok", "maybe", std::nullopt},
    };
    for (const Case& c : cases) {
        HeadlessDesktop desktop("answer " + c.answer + "\n");
        try {
            MessageAnswer answer = desktop.messageBox("Continue?", "Invoke32", c.icon, c.buttons);
            // When an error is expected, c.expected is empty and equals no answer, so an accepted
            // wrong answer fails here. The catch below covers the opposite case, a good answer
            // that was refused.
            EXPECT_EQ(answer, c.expected) << c.style << " " << c.answer;
        } catch (const ScriptError& error) {
            EXPECT_FALSE(c.expected) << error.what();
            EXPECT_EQ(error.lineNumber(), 1);
        }
        // Checked for good and wrong answers alike: the answer line must be echoed even when it is
        // then refused.
        EXPECT_EQ(desktop.transcript(), "messagebox " + c.style +
                                            " \"Continue?\" caption \"Invoke32\"\n> answer " +
                                            c.answer + "\n");
    }
}

OpenFileRequest hpglRequest() {
    OpenFileRequest request;
    request.title = "Select 1 or more files";
    request.initialDir = "/plots";
    // The pairs are written as one text joined by bars, name before pattern: "HPGL
    // files|*.hgl|Print files|*.prn".
    request.filters = {{"HPGL files", "*.hgl"}, {"Print files", "*.prn"}};
    request.multiSelect = true;
    return request;
}

TEST(HeadlessFileDialog, WritesItselfAndReturnsThePathsAsWritten) {
    HeadlessDesktop desktop("files \"/plots/a b.hgl\" \"/plots/c.prn\"\nfiles cancel\n");
    // Each call takes one script line, so the first dialog gets the two paths and the second the
    // cancel. The quotes keep "/plots/a b.hgl" together despite its blank.
    EXPECT_EQ(desktop.openFiles(hpglRequest()),
              (std::vector<std::string>{"/plots/a b.hgl", "/plots/c.prn"}));
    // A cancelled dialog gives an empty list and not an error.
    EXPECT_TRUE(desktop.openFiles(hpglRequest()).empty());

    const std::string dialog =
        "dialog open \"Select 1 or more files\" dir \"/plots\" filter "
        "\"HPGL files|*.hgl|Print files|*.prn\"\n";
    EXPECT_EQ(desktop.transcript(), dialog + "> files \"/plots/a b.hgl\" \"/plots/c.prn\"\n" +
                                        dialog + "> files cancel\n");
}

TEST(HeadlessFileDialog, WrongAnswersAreScriptErrors) {
    OpenFileRequest single = hpglRequest();
    // With a single file allowed, the two paths that the test above accepts become an error.
    single.multiSelect = false;
    const std::vector<std::pair<std::string, std::string>> cases{
        {"files", "script line 1: no files given: files"},
        {"files a.hgl", "script line 1: a path must be quoted: files a.hgl"},
        {"files \"a.hgl\" \"b.hgl\"",
         "script line 1: the dialog takes one file only: files \"a.hgl\" \"b.hgl\""},
        {"menu dismiss", "script line 1: a file dialog is open and wants its answer: menu dismiss"},
    };
    for (const auto& [answer, message] : cases) {
        HeadlessDesktop desktop(answer + "\n");
        try {
            desktop.openFiles(single);
            ADD_FAILURE() << answer << " was taken";
        } catch (const ScriptError& error) {
            EXPECT_EQ(error.what(), message);
        }
    }
}

TEST(HeadlessModal, WakeHandlerRunsBeforeTheAnswerIsTaken) {
    HeadlessDesktop desktop("answer ok\n");
    desktop.setWakeHandler([&] { desktop.record("woken"); });
    // The request alone does not run the handler: "woken" stands after the question in the
    // transcript, so it ran while the box was waiting.
    desktop.requestWake();
    desktop.messageBox("Out of timers", "Vantrel", MessageIcon::Stop, MessageButtons::Ok);
    EXPECT_EQ(desktop.transcript(),
              "messagebox stop ok \"Out of timers\" caption \"Vantrel\"\n"
              "woken\n"
              "> answer ok\n");
}

TEST(HeadlessModal, QuestionOpenedWhileAMenuWaitsTakesTheNextAnswerFirst) {
    // The answers stand in the order in which the questions are closed, not opened. The menu is
    // written first, then the wake handler opens the box, which takes "answer yes"; only then does
    // the menu go on and take "menu 0".
    HeadlessDesktop desktop("answer yes\nmenu 0\n");
    desktop.setWakeHandler([&] {
        MessageAnswer answer =
            desktop.messageBox("Sure?", "", MessageIcon::Question, MessageButtons::YesNo);
        desktop.record(answer == MessageAnswer::Yes ? "box yes" : "box no");
    });
    // One request gives one box. The handler asks for no further wake, so the box waits for its
    // answer without opening another.
    desktop.requestWake();
    EXPECT_EQ(desktop.popupMenu({}, MenuAlignment::Right, kTrayMenu), 0u);
    EXPECT_EQ(desktop.transcript(),
              "menu at 0,0 right: \"Close\" | - | [x] \"HP \\\"Laser\\\" \\\\ 4\" | \"\" | "
              "\"Fix HPGL\"\n"
              "messagebox question yesno \"Sure?\" caption \"\"\n"
              "> answer yes\n"
              "box yes\n"
              "> menu 0\n");
}

}  // namespace
}  // namespace desktop::headless
