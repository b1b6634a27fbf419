/*
 * Checks what TOpenDialog asks of the desktop and what it keeps of the answer. The fixture sets
 * filter, options, title and folder; a test queues an answer before calling Execute, and the fake
 * screen records the request. An empty answer stands for a cancelled dialog.
 */
#include "vcl/Dialogs.h"

#include <gtest/gtest.h>

#include "testsupport/VclTest.h"

namespace vcl::test {
namespace {

class OpenDialog : public testsupport::VclTest {
protected:
    void SetUp() override {
        VclTest::SetUp();
        dialog.SetFilter("HPGL files|*.hgl|Print files|*.prn");
        dialog.SetOptions({TOpenOption::ofAllowMultiSelect});
        dialog.SetTitle("Select 1 or more files");
        dialog.SetInitialDir("/plots/");
    }
    TOpenDialog dialog{nullptr};
};

TEST_F(OpenDialog, RequestCarriesTheSettings) {
    screen().fileAnswers.push_back({});
    // The dialog counts filters from 1 and the request from 0, so 2 arrives as 1, the *.prn entry.
    dialog.SetFilterIndex(2);
    dialog.Execute();
    ASSERT_EQ(screen().fileRequests.size(), 1u);
    const desktop::OpenFileRequest& request = screen().fileRequests[0];
    EXPECT_EQ(request.title, "Select 1 or more files");
    EXPECT_EQ(request.initialDir, "/plots/");
    ASSERT_EQ(request.filters.size(), 2u);
    EXPECT_EQ(request.filters[0].description, "HPGL files");
    EXPECT_EQ(request.filters[0].pattern, "*.hgl");
    EXPECT_EQ(request.filters[1].pattern, "*.prn");
    EXPECT_EQ(request.filterIndex, 1u);
    EXPECT_TRUE(request.multiSelect);
}

TEST_F(OpenDialog, ConfirmFillsFilesAndFileNameCancelEmptiesFilesOnly) {
    screen().fileAnswers.push_back({"/plots/a.hgl", "/plots/b.hgl"});
    EXPECT_TRUE(dialog.Execute());
    ASSERT_EQ(dialog.Files().Count(), 2);
    EXPECT_EQ(dialog.Files()[1], "/plots/b.hgl");
    EXPECT_EQ(dialog.FileName(), "/plots/a.hgl");

    screen().fileAnswers.push_back({});
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(dialog.Files().Count(), 0);
    // Cancelling empties Files but leaves the name from the last confirmed choice.
    EXPECT_EQ(dialog.FileName(), "/plots/a.hgl");

    dialog.SetOptions({});
    // Two files are answered although multiple selection is now off; only the first is kept.
    screen().fileAnswers.push_back({"/plots/c.prn", "/plots/d.prn"});
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.Files().Count(), 1);
    EXPECT_EQ(dialog.FileName(), "/plots/c.prn");
}

TEST(OpenDialogFilter, IncompleteEntriesAreLeftOut) {
    TOpenDialog dialog(nullptr);
    // Descriptions and patterns alternate, so the last description has no pattern and its entry is
    // dropped.
    dialog.SetFilter("HPGL files|*.hgl|Print files");
    ASSERT_EQ(dialog.Filters().size(), 1u);
    dialog.SetFilter("");
    EXPECT_TRUE(dialog.Filters().empty());
}

}  // namespace
}  // namespace vcl::test
