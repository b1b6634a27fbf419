/*
 * Drives real Qt dialogs with xdotool while the call that opened them is still blocked, then
 * checks what that call returns. Each test sets up a WhileModal driver first: its function returns
 * false while the dialog is not ready, and true once it has noted the dialog's state and sent the
 * keys or clicks. The state is copied into variables of the test, because the checks run after the
 * dialog has been answered. FileDialogTest adds a folder with known files, and the number of files
 * listed tells its drivers when that folder has been read.
 */
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QListView>
#include <QMessageBox>
#include <QWindow>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "Commands.h"
#include "DisplayTest.h"

namespace desktop::qt::testing {
namespace {

// Null until the active modal widget is of this type and its window is exposed. Keys or clicks
// sent before that could miss the dialog, so the drivers treat null as a reason to try again
// later.
template <typename Dialog>
Dialog* openDialog() {
    auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->windowHandle() || !dialog->windowHandle()->isExposed()) {
        return nullptr;
    }
    return dialog;
}

// xdotool sends keys to the window that has the focus, so the focus is set first. Both commands
// block this thread, and Qt handles the keys after the driver has returned.
void typeInto(QWidget& window, const std::vector<std::string>& keys) {
    runOrFail({"xdotool", "windowfocus", std::to_string(window.winId())});
    std::vector<std::string> command{"xdotool", "key", "--delay", "30"};
    command.insert(command.end(), keys.begin(), keys.end());
    runOrFail(command);
}

using DialogTest = DisplayTest;

TEST_F(DialogTest, MessageBoxShowsItsTextAndAnswersByButton) {
    struct Case {
        MessageButtons buttons;
        MessageIcon icon;
        QMessageBox::Icon qtIcon;
        int buttonCount;
        std::vector<std::string> keys;
        MessageAnswer answer;
    };
    // Return presses the default button, which is Yes, Retry or Abort where there are several.
    // Escape picks the refusing one: No for YesNo, but Cancel as soon as there is a Cancel button.
    const Case cases[] = {
        {MessageButtons::Ok,
         MessageIcon::Stop,
         QMessageBox::Critical,
         1,
         {"Return"},
         MessageAnswer::Ok},
        {MessageButtons::OkCancel,
         MessageIcon::Exclamation,
         QMessageBox::Warning,
         2,
         {"Escape"},
         MessageAnswer::Cancel},
        {MessageButtons::YesNo,
         MessageIcon::Question,
         QMessageBox::Question,
         2,
         {"Return"},
         MessageAnswer::Yes},
        {MessageButtons::YesNo,
         MessageIcon::Question,
         QMessageBox::Question,
         2,
         {"Escape"},
         MessageAnswer::No},
        {MessageButtons::YesNoCancel,
         MessageIcon::None,
         QMessageBox::NoIcon,
         3,
         {"Escape"},
         MessageAnswer::Cancel},
        {MessageButtons::RetryCancel,
         MessageIcon::Information,
         QMessageBox::Information,
         2,
         {"Return"},
         MessageAnswer::Retry},
        {MessageButtons::AbortRetryIgnore,
         MessageIcon::Stop,
         QMessageBox::Critical,
         3,
         {"Return"},
         MessageAnswer::Abort},
    };
    bool first = true;
    for (const Case& c : cases) {
        // New in every round, so that a box the driver never saw cannot pass with the title and
        // text of the round before.
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        int buttonCount = 0;
        WhileModal driver(*desktop, [&] {
            auto* box = openDialog<QMessageBox>();
            if (!box) {
                return false;
            }
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttonCount = static_cast<int>(box->buttons().size());
            // One picture is enough, so only the first case takes it.
            if (first) {
                screenshot("message-box");
                first = false;
            }
            typeInto(*box, c.keys);
            return true;
        });
        const MessageAnswer answer =
            desktop->messageBox("Unable to write to R&D.INI.", "Vantrel", c.icon, c.buttons);
        EXPECT_EQ(answer, c.answer)
            << "case with " << c.buttonCount << " buttons, key " << c.keys.front();
        EXPECT_EQ(title, QStringLiteral("Vantrel"));
        // The ampersand must come through as a plain character, neither doubled nor taken as the
        // mark of a shortcut key.
        EXPECT_EQ(text, QStringLiteral("Unable to write to R&D.INI."));
        EXPECT_EQ(icon, c.qtIcon);
        EXPECT_EQ(buttonCount, c.buttonCount);
    }
}

class FileDialogTest : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        // A skip in the base SetUp() only leaves that function. Without this return the folder
        // would be built for a test that does not run.
        if (IsSkipped()) {
            return;
        }
        folder = std::filesystem::path(outputFolder()) / "file-dialog";
        // Leftovers of an earlier run would appear in the dialog and break the exact comparison of
        // the listed names.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "plots");
        // Two names match *.hgl, one of them in capitals, and one matches *.prn. The plots folder
        // beside them is there to be left out of the listing.
        for (const char* name : {"a.hgl", "BOARD.HGL", "c.prn"}) {
            std::ofstream(folder / name) << "IN;\n";
        }
    }

    OpenFileRequest request(std::size_t filterIndex) const {
        OpenFileRequest r;
        r.title = "Select 1 or more files";
        r.initialDir = folder.string();
        r.filters = {{"HPGL files", "*.hgl"}, {"Print files", "*.prn"}};
        // Counts from 0: request(0) starts with the HPGL files, request(1) with the print files.
        r.filterIndex = filterIndex;
        r.multiSelect = true;
        return r;
    }

    // The files the dialog lists, once it has read the folder.
    static std::set<std::string> listedFiles(QFileDialog& dialog) {
        // Looks up Qt's own list by its object name. If the view or its file system model is not
        // found, the set stays empty and the driver keeps waiting.
        auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
        auto* model = view ? qobject_cast<QFileSystemModel*>(view->model()) : nullptr;
        std::set<std::string> names;
        if (!model) {
            return names;
        }
        const QModelIndex root = view->rootIndex();
        // QFileSystemModel reads folders in the background, so rows may be missing at first.
        // Callers compare the number of names before they act.
        for (int row = 0; row < model->rowCount(root); ++row) {
            const QModelIndex index = model->index(row, 0, root);
            if (!model->isDir(index)) {
                names.insert(index.data().toString().toStdString());
            }
        }
        return names;
    }

    std::filesystem::path folder;
};

TEST_F(FileDialogTest, OpensInTheFolderWithTheFilterAndTakesTypedNamesOfMissingFiles) {
    QString title, filter, directory;
    std::set<std::string> listed;
    WhileModal driver(*desktop, [&] {
        auto* dialog = openDialog<QFileDialog>();
        // Two files match the first filter, so fewer than two means that the folder has not been
        // read yet.
        if (!dialog || listedFiles(*dialog).size() < 2) {
            return false;
        }
        title = dialog->windowTitle();
        filter = dialog->selectedNameFilter();
        directory = dialog->directory().absolutePath();
        listed = listedFiles(*dialog);
        screenshot("file-dialog");
        runOrFail({"xdotool", "windowfocus", std::to_string(dialog->winId())});
        // Each name stands in quotes, which is how the dialog tells several names apart.
        // missing.hgl does not exist and must still be returned, with the folder put in front as
        // for a.hgl.
        runOrFail({"xdotool", "type", "--delay", "10", "\"a.hgl\" \"missing.hgl\""});
        runOrFail({"xdotool", "key", "Return"});
        return true;
    });
    const auto chosen = desktop->openFiles(request(0));
    EXPECT_EQ(title, QStringLiteral("Select 1 or more files"));
    EXPECT_TRUE(filter.startsWith(QStringLiteral("HPGL files"))) << filter.toStdString();
    EXPECT_EQ(directory.toStdString(), folder.string());
    EXPECT_EQ(listed, (std::set<std::string>{"a.hgl", "BOARD.HGL"}))
        << "the pattern matches without regard to case, and only that pattern";
    EXPECT_EQ(chosen, (std::vector<std::string>{(folder / "a.hgl").string(),
                                                (folder / "missing.hgl").string()}));
}

TEST_F(FileDialogTest, SeveralFilesChosenWithTheMouseComeBackWithTheirFullPaths) {
    WhileModal driver(*desktop, [&] {
        auto* dialog = openDialog<QFileDialog>();
        if (!dialog || listedFiles(*dialog).size() < 2) {
            return false;
        }
        // The dialog shows either its list or its detail view; the mouse goes to the one shown.
        QAbstractItemView* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
        if (!view->isVisible()) {
            view = dialog->findChild<QAbstractItemView*>(QStringLiteral("treeView"));
        }
        // Taken from the view that is shown, because each view has its own root index and the rows
        // are counted below it.
        const QModelIndex root = view->rootIndex();
        std::vector<QPoint> rows;
        for (int row = 0; row < view->model()->rowCount(root); ++row) {
            const QModelIndex index = view->model()->index(row, 0, root);
            const std::string name = index.data().toString().toStdString();
            if (name == "a.hgl" || name == "BOARD.HGL") {
                // visualRect() is relative to the viewport, while the mouse needs a point on the
                // screen.
                rows.push_back(view->viewport()->mapToGlobal(view->visualRect(index).center()));
            }
        }
        click(rows.at(0));
        // Ctrl stays down during the second click, so that it adds to the selection instead of
        // replacing it. It is let go before Return, which would otherwise arrive as Ctrl+Return.
        runOrFail({"xdotool", "keydown", "ctrl"});
        click(rows.at(1));
        runOrFail({"xdotool", "keyup", "ctrl"});
        screenshot("file-dialog-two-chosen");
        runOrFail({"xdotool", "key", "Return"});
        return true;
    });
    auto chosen = desktop->openFiles(request(0));
    // The order of the chosen files does not matter here, so they are sorted. Capitals come before
    // small letters in this order, which puts BOARD.HGL first.
    std::sort(chosen.begin(), chosen.end());
    EXPECT_EQ(chosen, (std::vector<std::string>{(folder / "BOARD.HGL").string(),
                                                (folder / "a.hgl").string()}));
}

TEST_F(FileDialogTest, SecondFilterCanBeChosenAndCancelGivesNothing) {
    QString filter;
    std::set<std::string> listed;
    WhileModal driver(*desktop, [&] {
        auto* dialog = openDialog<QFileDialog>();
        // Only c.prn matches the second filter, so a single name already shows that the folder has
        // been read.
        if (!dialog || listedFiles(*dialog).empty()) {
            return false;
        }
        filter = dialog->selectedNameFilter();
        listed = listedFiles(*dialog);
        typeInto(*dialog, {"Escape"});
        return true;
    });
    const auto chosen = desktop->openFiles(request(1));
    // Cancelling gives an empty list, even though a file was on offer.
    EXPECT_TRUE(chosen.empty());
    EXPECT_TRUE(filter.startsWith(QStringLiteral("Print files"))) << filter.toStdString();
    EXPECT_EQ(listed, (std::set<std::string>{"c.prn"}));
}

}  // namespace
}  // namespace desktop::qt::testing
