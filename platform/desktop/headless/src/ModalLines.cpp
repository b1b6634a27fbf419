/*
 * Turns modal questions into transcript lines and the script's answer words into values. The three
 * line builders only format their arguments, with quote applied to texts that come from the
 * program. answerNamed and offers are two separate steps for a message box: the first tells
 * whether a word is an answer at all, the second whether the buttons on show include it. Nothing
 * here keeps state or writes output.
 */
#include "ModalLines.h"

#include <algorithm>
#include <array>
#include <utility>

#include "desktop/Quote.h"

namespace desktop::headless {
namespace {

std::string_view iconWord(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::None:
            return "none";
        case MessageIcon::Stop:
            return "stop";
        case MessageIcon::Question:
            return "question";
        case MessageIcon::Exclamation:
            return "exclamation";
        case MessageIcon::Information:
            return "information";
    }
    // Reached only by a value that none of the cases names.
    return "none";
}

std::string_view buttonsWord(MessageButtons buttons) {
    switch (buttons) {
        case MessageButtons::Ok:
            return "ok";
        case MessageButtons::OkCancel:
            return "okcancel";
        case MessageButtons::YesNo:
            return "yesno";
        case MessageButtons::YesNoCancel:
            return "yesnocancel";
        case MessageButtons::RetryCancel:
            return "retrycancel";
        case MessageButtons::AbortRetryIgnore:
            return "abortretryignore";
    }
    return "ok";
}

// The words a script may use, matched exactly and in lower case.
constexpr std::array<std::pair<std::string_view, MessageAnswer>, 7> kAnswers{{
    {"ok", MessageAnswer::Ok},
    {"cancel", MessageAnswer::Cancel},
    {"yes", MessageAnswer::Yes},
    {"no", MessageAnswer::No},
    {"retry", MessageAnswer::Retry},
    {"abort", MessageAnswer::Abort},
    {"ignore", MessageAnswer::Ignore},
}};

}  // namespace

std::string menuLine(Point at, MenuAlignment alignment, const std::vector<MenuEntry>& entries) {
    std::string line = "menu at " + std::to_string(at.x) + "," + std::to_string(at.y) +
                       (alignment == MenuAlignment::Right ? " right:" : " left:");
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Entries Open, a separator and a checked Sound at 10,20 give `menu at 10,20 left: `, the
        // quoted Open, ` | - | [x] ` and the quoted Sound.
        line += i == 0 ? " " : " | ";
        const MenuEntry& entry = entries[i];
        // Tested first, so a separator's caption and check mark never show.
        if (entry.separator) {
            line += "-";
        } else {
            line += entry.checked ? "[x] " + quote(entry.caption) : quote(entry.caption);
        }
    }
    return line;
}

std::string messageBoxLine(std::string_view text, std::string_view caption, MessageIcon icon,
                           MessageButtons buttons) {
    std::string line = "messagebox ";
    line += iconWord(icon);
    line += " ";
    line += buttonsWord(buttons);
    line += " " + quote(text) + " caption " + quote(caption);
    return line;
}

std::string dialogLine(const OpenFileRequest& request) {
    std::string filter;
    for (const FileFilter& entry : request.filters) {
        // The bar goes between filters only. Text with *.txt and All with *.* become
        // `Text|*.txt|All|*.*`, which is then quoted as a whole.
        if (!filter.empty()) {
            filter += "|";
        }
        filter += entry.description + "|" + entry.pattern;
    }
    return "dialog open " + quote(request.title) + " dir " + quote(request.initialDir) +
           " filter " + quote(filter);
}

std::optional<MessageAnswer> answerNamed(std::string_view word) {
    auto found = std::find_if(kAnswers.begin(), kAnswers.end(),
                              [&](const auto& answer) { return answer.first == word; });
    if (found == kAnswers.end()) {
        return std::nullopt;
    }
    return found->second;
}

// Yes and no fit a YesNo box, for example, but cancel does not, although answerNamed knows the
// word. A button set that no case names offers nothing.
bool offers(MessageButtons buttons, MessageAnswer answer) {
    using enum MessageAnswer;
    switch (buttons) {
        case MessageButtons::Ok:
            return answer == Ok;
        case MessageButtons::OkCancel:
            return answer == Ok || answer == Cancel;
        case MessageButtons::YesNo:
            return answer == Yes || answer == No;
        case MessageButtons::YesNoCancel:
            return answer == Yes || answer == No || answer == Cancel;
        case MessageButtons::RetryCancel:
            return answer == Retry || answer == Cancel;
        case MessageButtons::AbortRetryIgnore:
            return answer == Abort || answer == Retry || answer == Ignore;
    }
    return false;
}

}  // namespace desktop::headless
