// The modal questions: each writes itself to the transcript and takes its answer from the
// script's next line, running the wake handler before it reads.

#include "ModalLines.h"
#include "Scene.h"
#include "Script.h"
#include "desktop/headless/HeadlessDesktop.h"
#include "desktop/headless/ScriptError.h"

namespace desktop::headless {
namespace {

// Takes the answer either as a quoted caption or as a bare index counted from 0. Whatever cannot
// be matched ends in line.fail, so the index returned is always that of an entry that is not a
// separator.
std::size_t menuChoice(const ScriptLine& line, const std::vector<MenuEntry>& entries) {
    line.expectArguments(1);
    const Token& answer = line.argument(0);
    std::size_t index = entries.size();
    if (answer.quoted) {
        for (index = 0; index < entries.size(); ++index) {
            // Of several items with the same caption the first one wins.
            if (!entries[index].separator && entries[index].caption == answer.text) {
                break;
            }
        }
        if (index == entries.size()) {
            line.fail("no menu item has this caption");
        }
    } else {
        if (entries.empty()) {
            line.fail("the menu has no items");
        }
        // Separators count too: in a menu of Open, a separator and Quit, the allowed range is 0 to
        // 2 and Quit is 2. Index 1 passes here and is refused below.
        index = static_cast<std::size_t>(line.integer(0, 0, std::ssize(entries) - 1));
    }
    if (entries[index].separator) {
        line.fail("a separator cannot be chosen");
    }
    return index;
}

}  // namespace

// Callers write their question first, so the transcript shows the question, then whatever the
// wakes write, then the answer line. quitRequested_ is not looked at: a quit made by a wake leaves
// the question waiting for its answer, and run notices it afterwards.
ScriptLine HeadlessDesktop::awaitAnswer(std::string_view question) {
    serveWakes();
    std::optional<ScriptLine> line = takeLine();
    if (!line) {
        // No line is left to quote, so the error carries the number of the last one and an empty
        // text.
        throw ScriptError(script_->lastLineNumber(),
                          "the script ends while " + std::string(question) + " is open", "");
    }
    return *std::move(line);
}

std::optional<std::size_t> HeadlessDesktop::popupMenu(Point at, MenuAlignment alignment,
                                                      const std::vector<MenuEntry>& entries) {
    scene_->write(menuLine(at, alignment, entries));
    ScriptLine line = awaitAnswer("a menu");
    if (line.command() != "menu") {
        line.fail("a menu is open and wants its answer");
    }
    // Only the bare word dismisses the menu; an item captioned dismiss can still be chosen by
    // quoting it. The quoted test must precede word, which fails on a quoted token.
    if (line.argumentCount() == 1 && !line.argument(0).quoted && line.word(0) == "dismiss") {
        return std::nullopt;
    }
    return menuChoice(line, entries);
}

MessageAnswer HeadlessDesktop::messageBox(std::string_view text, std::string_view caption,
                                          MessageIcon icon, MessageButtons buttons) {
    scene_->write(messageBoxLine(text, caption, icon, buttons));
    ScriptLine line = awaitAnswer("a message box");
    if (line.command() != "answer") {
        line.fail("a message box is open and wants its answer");
    }
    line.expectArguments(1);
    std::optional<MessageAnswer> answer = answerNamed(line.word(0));
    if (!answer) {
        line.fail("unknown answer");
    }
    if (!offers(buttons, *answer)) {
        line.fail("the message box has no such button");
    }
    return *answer;
}

std::vector<std::string> HeadlessDesktop::openFiles(const OpenFileRequest& request) {
    scene_->write(dialogLine(request));
    ScriptLine line = awaitAnswer("a file dialog");
    if (line.command() != "files") {
        line.fail("a file dialog is open and wants its answer");
    }
    // Refusing an empty list here leaves an empty result with one meaning: the dialog was
    // cancelled.
    if (line.argumentCount() == 0) {
        line.fail("no files given");
    }
    if (line.argumentCount() == 1 && !line.argument(0).quoted && line.word(0) == "cancel") {
        return {};
    }
    if (line.argumentCount() > 1 && !request.multiSelect) {
        line.fail("the dialog takes one file only");
    }
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < line.argumentCount(); ++i) {
        const Token& path = line.argument(i);
        // This also catches a bare cancel among several arguments, which would otherwise pass as a
        // path.
        if (!path.quoted) {
            line.fail("a path must be quoted");
        }
        paths.push_back(path.text);
    }
    return paths;
}

}  // namespace desktop::headless
