/*
 * Runs short scripts through a HeadlessDesktop and checks what comes out: the transcript, the
 * cursor position and the ScriptError that stops a run. A script line is echoed behind "> ", so
 * the transcript shows how far a run came. run() works through the lines until the script ends or
 * a quit stops it, and a later run() goes on behind that quit. Messages are compared word for
 * word, so a changed wording in the parser breaks these tests.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "desktop/headless/HeadlessDesktop.h"
#include "desktop/headless/ScriptError.h"

namespace desktop::headless {
namespace {

TEST(HeadlessScript, EchoesCommandLinesAndSkipsBlanksAndComments) {
    HeadlessDesktop desktop(
        "# a comment\n"
        "\n"
        "   \t\n"
        "  cursor 3 4  \r\n"
        "   # an indented comment\n"
        "quit\n"
        "cursor 5 6\n");
    desktop.run();
    EXPECT_EQ(desktop.transcript(), "> cursor 3 4\n> quit\n");
    EXPECT_EQ(desktop.cursorPosition(), (Point{3, 4}));

    // The second run starts at the line behind quit. The third finds the script used up and
    // returns without an error or a new line in the transcript.
    desktop.run();
    EXPECT_EQ(desktop.cursorPosition(), (Point{5, 6}));
    desktop.run();
    EXPECT_EQ(desktop.transcript(), "> cursor 3 4\n> quit\n> cursor 5 6\n");
}

TEST(HeadlessScript, QuitBeforeRunEndsItAtOnce) {
    HeadlessDesktop desktop("cursor 1 1\n");
    desktop.quit();
    desktop.run();
    EXPECT_EQ(desktop.transcript(), "");
    desktop.run();
    EXPECT_EQ(desktop.cursorPosition(), (Point{1, 1}));
}

TEST(HeadlessScript, QuotedTextsHoldBlanksQuotesAndBackslashes) {
    // No run() is needed, as openFiles() takes its answer from the script itself. The empty quoted
    // text at the end still counts as a second name.
    HeadlessDesktop desktop("files \"C:\\\\PLOTS\\\\A \\\"B\\\".HGL\" \"\"\n");
    OpenFileRequest request;
    request.multiSelect = true;
    EXPECT_EQ(desktop.openFiles(request), (std::vector<std::string>{"C:\\PLOTS\\A \"B\".HGL", ""}));
}

TEST(HeadlessScript, ErrorsNameTheLineNumberAndTheLine) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"fly away", "script line 3: unknown command: fly away"},
        {"\"quit\"", "script line 3: unknown command: \"quit\""},
        {"menu \"Close\"", "script line 3: no menu is open: menu \"Close\""},
        {"answer ok", "script line 3: no message box is open: answer ok"},
        {"files cancel", "script line 3: no file dialog is open: files cancel"},
        {"quit now", "script line 3: wrong number of arguments: quit now"},
        {"wait", "script line 3: wrong number of arguments: wait"},
        {"wait -5", "script line 3: number out of range: wait -5"},
        {"wait 5s", "script line 3: not a number: wait 5s"},
        {"wait \"5\"", "script line 3: a word is wanted, not a quoted text: wait \"5\""},
        {"click \"Form1", "script line 3: a quoted text is not closed: click \"Form1"},
        {"click \"Form1\"x",
         "script line 3: a quoted text must end before a blank: click \"Form1\"x"},
        {"click Form\"1\"", "script line 3: a quote inside a word: click Form\"1\""},
        {"files \"a\\b\"", "script line 3: a backslash may escape only \" and \\: files \"a\\b\""},
    };
    for (const auto& [line, message] : cases) {
        // The comment and the blank line in front show that skipped lines are counted too, which
        // makes the tested line number 3.
        HeadlessDesktop desktop("# start\n\n" + line + "\nquit\n");
        try {
            desktop.run();
            ADD_FAILURE() << line << " ran";
        } catch (const ScriptError& error) {
            EXPECT_EQ(error.what(), message);
            EXPECT_EQ(error.lineNumber(), 3);
        }
        // The failing line is echoed even when it cannot be split into words, and the quit behind
        // it is not reached.
        EXPECT_EQ(desktop.transcript(), "> " + line + "\n");
    }
}

TEST(HeadlessScript, StreamsOfTheCallerCarryScriptAndTranscript) {
    std::istringstream script("cursor 7 8\n");
    std::ostringstream transcript;
    HeadlessDesktop desktop(script, transcript);
    desktop.run();
    EXPECT_EQ(transcript.str(), "> cursor 7 8\n");
    // With a stream of the caller, transcript() throws rather than return an empty text that could
    // pass for a silent run.
    EXPECT_THROW(desktop.transcript(), std::logic_error);
}

}  // namespace
}  // namespace desktop::headless
