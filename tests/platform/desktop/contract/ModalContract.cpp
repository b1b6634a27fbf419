// The modal questions: menus, message boxes and the file dialog, and what goes on while
// they wait.

#include <optional>
#include <string>
#include <vector>

#include "DesktopContract.h"
#include "SampleDesigns.h"
#include "testsupport/TempFolder.h"

namespace desktop::contract {
namespace {

using samples::item;
using samples::separator;
using samples::trayMenu;

// The entries as a user reads them: "-" for a separator, "[x] " before a check mark.
std::vector<std::string> reading(const std::vector<MenuEntry>& entries) {
    std::vector<std::string> lines;
    for (const MenuEntry& entry : entries) {
        // A separator's caption and check are left out. The checked printer reads "[x] R&D", with
        // its ampersand kept.
        lines.push_back(entry.separator ? "-" : (entry.checked ? "[x] " : "") + entry.caption);
    }
    return lines;
}

TYPED_TEST(DesktopContract, MenuGivesTheChosenEntryCountingSeparatorsOrNothingWhenDismissed) {
    // Of the eleven entries, 3 is "About" after one separator, 8 is the checked "R&D" after three,
    // and 10 is the blank last item. An index that skipped separators would differ for 3, 8 and
    // 10.
    const std::optional<std::size_t> answers[] = {0, 3, 8, 10, std::nullopt};
    for (const auto& answer : answers) {
        // The answer has to be ready first, because popupMenu() does not return until the menu is
        // answered.
        this->driver.answerMenu(answer);
        EXPECT_EQ(this->desktop().popupMenu({700, 300}, MenuAlignment::Right, trayMenu()), answer)
            << (answer ? "entry " + std::to_string(*answer) : "dismissed");
    }
}

TYPED_TEST(DesktopContract, MenuShowsItsCaptionsLiterallyAndItsCheckAndStandsAtThePoint) {
    auto& user = this->driver;
    user.answerMenu(std::nullopt);
    this->desktop().popupMenu({700, 300}, MenuAlignment::Right, trayMenu());
    const auto right = user.lastMenu();
    ASSERT_TRUE(right);
    // Both sides go through reading(), so a caption whose ampersand was taken as a mnemonic mark
    // would differ here.
    EXPECT_EQ(reading(right->entries), reading(trayMenu()));
    EXPECT_EQ(right->top, 300);
    // `right` is the first column past the menu, so its last own column is 699.
    EXPECT_EQ(right->right, 700) << "a right-aligned menu ends at the point";

    // An answer serves one menu, so the second one needs its own.
    user.answerMenu(std::nullopt);
    this->desktop().popupMenu({300, 200}, MenuAlignment::Left, trayMenu());
    const auto left = user.lastMenu();
    ASSERT_TRUE(left);
    EXPECT_EQ(left->top, 200);
    EXPECT_EQ(left->left, 300) << "a left-aligned menu starts at the point";
}

TYPED_TEST(DesktopContract, WakeRequestedBeforeAMenuRunsWhileTheMenuWaits) {
    bool menuOpen = false;
    bool wokenWhileOpen = false;
    // The handler may run more than once; the `or` keeps a true from being overwritten by a later
    // call.
    this->desktop().setWakeHandler([&] { wokenWhileOpen = wokenWhileOpen || menuOpen; });
    this->desktop().requestWake();
    this->driver.answerMenu(0);
    // Set only after requestWake(), so a handler called directly from there would find it false
    // and the test would fail.
    menuOpen = true;
    this->desktop().popupMenu({700, 300}, MenuAlignment::Right, trayMenu());
    menuOpen = false;
    EXPECT_TRUE(wokenWhileOpen);
}

TYPED_TEST(DesktopContract, MessageBoxShowsItselfAndGivesTheButtonChosen) {
    struct Case {
        MessageButtons buttons;
        MessageIcon icon;
        MessageAnswer answer;
    };
    // Each set of buttons comes once, paired with an answer that it offers, since the driver has
    // to find that button in the box.
    const Case cases[] = {
        {MessageButtons::Ok, MessageIcon::Stop, MessageAnswer::Ok},
        {MessageButtons::OkCancel, MessageIcon::Exclamation, MessageAnswer::Cancel},
        {MessageButtons::YesNo, MessageIcon::Question, MessageAnswer::No},
        {MessageButtons::YesNoCancel, MessageIcon::None, MessageAnswer::Yes},
        {MessageButtons::RetryCancel, MessageIcon::Information, MessageAnswer::Retry},
        {MessageButtons::AbortRetryIgnore, MessageIcon::Stop, MessageAnswer::Ignore},
    };
    for (const Case& c : cases) {
        this->driver.answerBox(c.answer);
        EXPECT_EQ(
            this->desktop().messageBox("Unable to write to R&D.INI.", "Vantrel", c.icon, c.buttons),
            c.answer);
        const auto box = this->driver.lastBox();
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text, "Unable to write to R&D.INI.");
        EXPECT_EQ(box->caption, "Vantrel");
        EXPECT_EQ(box->icon, c.icon);
        EXPECT_EQ(box->buttons, c.buttons);
    }
}

TYPED_TEST(DesktopContract, FileDialogGivesTheChosenFilesByTheirFullPathsOrNoneWhenCancelled) {
    const testsupport::TempFolder folder;
    const std::vector<std::string> chosen{folder.write("a.hgl", "IN;\n"),
                                          folder.write("BOARD.HGL", "IN;\n")};
    OpenFileRequest request;
    request.title = "Select 1 or more files";
    request.initialDir = folder.path().string();
    request.filters = {{"HPGL files", "*.hgl"}, {"Print files", "*.prn"}};
    // Needed because two files are chosen in one answer below.
    request.multiSelect = true;

    this->driver.answerFiles(chosen);
    // Compares whole paths in the order given, so a bare file name or a changed order fails.
    EXPECT_EQ(this->desktop().openFiles(request), chosen);
    const auto dialog = this->driver.lastDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->title, "Select 1 or more files");
    EXPECT_EQ(dialog->folder, folder.path().string());

    // The same request is asked again, so the files chosen before must not come back after a
    // cancel.
    this->driver.answerFiles({});
    EXPECT_TRUE(this->desktop().openFiles(request).empty());
}

}  // namespace
}  // namespace desktop::contract
