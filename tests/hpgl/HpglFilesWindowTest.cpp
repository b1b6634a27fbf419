/*
 * Drives the window that rewrites plot files in place, from the choice in the dialog through the
 * pass to the bytes on disk. A pass writes a temporary file and then renames it over the chosen
 * one, so the tests look for the right contents, for no leftovers and for an unharmed original
 * after a failure. A typical test writes files, shows the window, chooses and processes; show()
 * has to come before the clicks, which go through the shown window. The selection outlives a pass,
 * so a test may process again without choosing again.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "HpglFilesWindowFixture.h"
#include "ReferenceRewrite.h"
#include "SyncFaults.h"
#include "testsupport/FileSizeLimit.h"
#include "testsupport/TempFolder.h"
#include "vcl/IniFiles.h"
#include "vcl/Messages.h"
#include "vcl/TextFile.h"
#include "win16/Windows.h"

namespace hpgl::test {
namespace {

// A plot whose one pen-down list holds 1000 commas, and what it becomes.
const std::string kLongPlot = "IN;SP1;PU0,0;PD" + Numbers(1, 1001) + ";PU;\r\n";
// The numbers 1 to 1001 have 1000 commas between them. The thousandth, after 1000, gives way to
// PUPD, which lifts the pen and starts a new list with 1001.
const std::string kLongPlotFixed = "IN;SP1;PU0,0;PD" + Numbers(1, 1000) + "PUPD1001;PU;\r\n";

// Several hundred kilobytes, so that the text passes the files' buffers many times over.
const std::string kHugePlot = "IN;PD" + Numbers(1, 40001) + ";PU;pa" + Numbers(7, 9000) + ";";

// The count includes the descriptor that the directory iterator itself holds open, so it has
// meaning only when compared with another count taken the same way.
std::size_t OpenDescriptors() {
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {}));
}

::ino_t Inode(const std::string& path) {
    struct stat status {};
    // A rewritten file is a new file under the old name, so an unchanged inode number proves that
    // no replacement took place, which equal bytes alone would not. 0 means that the path could
    // not be examined.
    return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

// Pins the design of the window and of its file dialog, value by value, as the desktop receives
// them.
TEST_F(HpglFilesWindowTest, DesignLaysOutTheWindow) {
    const desktop::WindowSpec& spec = show().spec();
    EXPECT_EQ(spec.text, "Fix HPGL files");
    EXPECT_EQ(spec.frame, desktop::WindowFrame::Dialog);
    EXPECT_EQ(spec.size.width, 400);
    EXPECT_EQ(spec.size.height, 180);
    EXPECT_EQ(spec.font, "System");
    EXPECT_EQ(spec.fontHeight, 13);

    struct Expected {
        std::string name;
        desktop::ControlKind kind;
        desktop::Rect bounds;
        std::string text;
        int tabOrder;
        bool autoSize;
    };
    using desktop::ControlKind;
    // The order counts, as the controls are compared by index: first those reached with Tab, 0 to
    // 2, then the labels, which have -1. Label2 starts empty and sizes itself to its text.
    const std::vector<Expected> controls = {
        {"SelectBtn", ControlKind::Button, {32, 96, 145, 33}, "Select Files", 0, false},
        {"ProcessBtn", ControlKind::Button, {216, 96, 145, 33}, "Process Files", 1, false},
        {"ProcessFile", ControlKind::Edit, {216, 32, 145, 24}, "", 2, false},
        {"Label1", ControlKind::Label, {56, 32, 101, 16}, "Processing file ", -1, false},
        {"Label2", ControlKind::Label, {80, 56, 4, 16}, "", -1, true},
    };
    // Must hold before the loop, which reads both lists with the same index.
    ASSERT_EQ(spec.controls.size(), controls.size());
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const desktop::ControlSpec& shown = spec.controls[i];
        SCOPED_TRACE(controls[i].name);
        EXPECT_EQ(shown.name, controls[i].name);
        EXPECT_EQ(shown.kind, controls[i].kind);
        EXPECT_EQ(shown.bounds.left, controls[i].bounds.left);
        EXPECT_EQ(shown.bounds.top, controls[i].bounds.top);
        EXPECT_EQ(shown.bounds.width, controls[i].bounds.width);
        EXPECT_EQ(shown.bounds.height, controls[i].bounds.height);
        EXPECT_EQ(shown.text, controls[i].text);
        EXPECT_EQ(shown.tabOrder, controls[i].tabOrder);
        EXPECT_EQ(shown.autoSize, controls[i].autoSize);
    }

    // A cancelled dialog is recorded like any other, so its request can be examined without a file
    // on disk.
    choose({});
    ASSERT_EQ(screen().fileRequests.size(), 1u);
    const desktop::OpenFileRequest& request = screen().fileRequests[0];
    EXPECT_EQ(request.title, "Select 1 or more files");
    EXPECT_TRUE(request.multiSelect);
    EXPECT_EQ(request.filterIndex, 0u);
    ASSERT_EQ(request.filters.size(), 2u);
    EXPECT_EQ(request.filters[0].description, "HPGL files");
    EXPECT_EQ(request.filters[0].pattern, "*.hgl");
    EXPECT_EQ(request.filters[1].description, "Print files");
    EXPECT_EQ(request.filters[1].pattern, "*.prn");
    EXPECT_EQ(form().SelectDialog->Options(),
              vcl::TOpenOptions{vcl::TOpenOption::ofAllowMultiSelect});
}

struct ContentCase {
    std::string name;
    std::string input;
    std::string expected;
};

// Gives 255 bytes in rising order. Ctrl-Z is left out because it ends the text that the pass
// rewrites, and the cases for it stand on their own.
std::string EveryByteButEndOfText() {
    std::string bytes;
    for (int c = 0; c < 256; ++c) {
        if (c != vcl::TextFile::kEndOfText) {
            bytes += static_cast<char>(c);
        }
    }
    return bytes;
}

// Raster data as a PCL print file carries it: every byte value, Ctrl-Z among them, and more of
// it than one block of the pass.
std::string RasterData() {
    std::string bytes;
    for (int i = 0; i < 300000; ++i) {
        // 7 and 256 have no common factor, so each run of 256 bytes holds every value once. The
        // first Ctrl-Z, 26, comes at i = 150, since 1050 less 4 times 256 is 26.
        bytes += static_cast<char>(i * 7 % 256);
    }
    return bytes;
}

void PrintTo(const ContentCase& test, std::ostream* out) {
    *out << test.name;
}

class FileContentTest : public HpglFilesWindowTest,
                        public ::testing::WithParamInterface<ContentCase> {};

// The second pass over the same selection must leave the first pass's result as it is.
TEST_P(FileContentTest, IsRewrittenInPlaceAndStaysSoOnASecondPass) {
    const std::string path = write("plots/board.hgl", GetParam().input);
    show();
    choose({path});
    // One choice serves both passes. The cut list leaves nothing to cut the second time, because
    // the count of commas starts again after PUPD.
    for (int pass = 1; pass <= 2; ++pass) {
        SCOPED_TRACE(pass);
        process();
        EXPECT_EQ(read("plots/board.hgl"), GetParam().expected);
        EXPECT_FALSE(exists("plots/board.~gl"));
        EXPECT_EQ(form().ProcessFile->Text(), "");
        EXPECT_EQ(form().Label2->Caption(), "DONE!");
    }
    EXPECT_TRUE(screen().boxes.empty());
}

// Only the text before the first Ctrl-Z is rewritten, and what follows it is copied as it stands,
// even a list long enough to be cut. The Ctrl-Z itself goes only when it is both the first and the
// last byte of its kind in the file's end: a single final one is dropped, while two in a row both
// stay. RewriteByStep gives the expected text for plots that are too long to write out here.
INSTANTIATE_TEST_SUITE_P(
    Texts, FileContentTest,
    ::testing::Values(
        ContentCase{"LongListIsCut", kLongPlot, kLongPlotFixed},
        ContentCase{"ShortListsStay", "IN;PU0,0;PD10,20,30,40;PU;", "IN;PU0,0;PD10,20,30,40;PU;"},
        ContentCase{"EmptyStaysEmpty", "", ""},
        ContentCase{"FinalEndOfTextIsDropped", "PD1,2;PU;\x1a", "PD1,2;PU;"},
        ContentCase{"OnlyEndOfTextIsDropped", "\x1a", ""},
        ContentCase{"BytesAfterTheFirstEndOfTextStay", "PD1,2;\x1aPD3,4;\x1a",
                    "PD1,2;\x1aPD3,4;\x1a"},
        ContentCase{"EndOfTextAfterEndOfTextStays", "PD1,2;\x1a\x1a", "PD1,2;\x1a\x1a"},
        ContentCase{"RasterDataAfterTheTextStays", kLongPlot + "\x1a" + RasterData(),
                    kLongPlotFixed + "\x1a" + RasterData()},
        ContentCase{"LineEndsStay", "PU1,1;\r\nPD2,2;\nPD3,3;\r", "PU1,1;\r\nPD2,2;\nPD3,3;\r"},
        ContentCase{"EveryOtherByteStays", EveryByteButEndOfText(), EveryByteButEndOfText()},
        ContentCase{"HighBytesInAListStay", "PD1,\x80\xff\xe9,2;", "PD1,\x80\xff\xe9,2;"},
        ContentCase{"ListsAcrossManyBlocksAreCutAsByStep", kHugePlot, RewriteByStep(kHugePlot)},
        ContentCase{"ListAfterEndOfTextFarIntoTheFileIsNotCut",
                    kHugePlot + "\x1aPD" + Numbers(1, 1001),
                    RewriteByStep(kHugePlot) + "\x1aPD" + Numbers(1, 1001)}),
    [](const auto& test) { return test.param.name; });

// Covers both ways to have no selection: nothing chosen yet, and a choice that a later cancelled
// dialog has emptied. Label2 stays blank in both, so an empty pass does not even report that it is
// done.
TEST_F(HpglFilesWindowTest, ProcessWithoutAChoiceChangesNothing) {
    const std::string path = write("plots/board.hgl", kLongPlot);
    const ::ino_t before = Inode(path);
    show();
    process();
    choose({path});
    cancelChoice();
    process();
    EXPECT_EQ(read("plots/board.hgl"), kLongPlot);
    EXPECT_EQ(Inode(path), before);
    EXPECT_EQ(form().ProcessFile->Text(), "");
    EXPECT_EQ(form().Label2->Caption(), "");
    EXPECT_TRUE(screen().boxes.empty());
}

// Takes three kinds of missing file: one removed after the choice, a folder with a plot's name,
// and a name that never existed. Each is passed over without a box, and the file after them is
// still rewritten.
TEST_F(HpglFilesWindowTest, FilesMissingAtTheirTurnAreSkippedSilently) {
    const std::string first = write("plots/a.hgl", kLongPlot);
    const std::string gone = write("plots/b.hgl", kLongPlot);
    std::filesystem::create_directory(folder_.file("plots/folder.hgl"));
    const std::string last = write("plots/c.hgl", kLongPlot);
    show();
    choose({first, gone, folder_.file("plots/folder.hgl"), folder_.file("plots/typed.hgl"), last});
    // Removed between the choice and the pass, so a check made when the files were chosen would
    // come too early.
    std::filesystem::remove(gone);
    process();
    EXPECT_EQ(read("plots/a.hgl"), kLongPlotFixed);
    EXPECT_EQ(read("plots/c.hgl"), kLongPlotFixed);
    EXPECT_FALSE(exists("plots/b.hgl"));
    EXPECT_FALSE(exists("plots/b.~gl"));
    EXPECT_FALSE(exists("plots/typed.hgl"));
    EXPECT_TRUE(std::filesystem::is_directory(folder_.file("plots/folder.hgl")));
    EXPECT_TRUE(screen().boxes.empty());
    EXPECT_EQ(form().Label2->Caption(), "DONE!");
}

// A temporary name must name neither the file itself nor another chosen file, or creating it
// would empty that file.
TEST_F(HpglFilesWindowTest, ChosenTemporaryFilesAreRewrittenNotEmptied) {
    const std::string otherPlot = "PA" + Numbers(5, 1005) + ";";
    const std::string otherPlotFixed = "PA" + Numbers(5, 1004) + "PUPD1005;";
    // Covers the temporary name chosen alone, after the file it belongs to, and before it. With
    // board.hgl first, the usual temporary name would be a file still waiting for its turn.
    const std::vector<std::vector<std::string>> orders = {
        {"board.~gl"}, {"board.hgl", "board.~gl"}, {"board.~gl", "board.hgl"}};
    show();
    for (const std::vector<std::string>& order : orders) {
        SCOPED_TRACE(order.size() == 1 ? order[0] : order[0] + " then " + order[1]);
        std::vector<std::string> chosen;
        for (const std::string& name : order) {
            // Written afresh for each order, because the round before has left rewritten files
            // under the same names.
            chosen.push_back(write("plots/" + name, name == "board.~gl" ? otherPlot : kLongPlot));
        }
        choose(chosen);
        process();
        EXPECT_EQ(read("plots/board.~gl"), otherPlotFixed);
        if (order.size() == 2) {
            EXPECT_EQ(read("plots/board.hgl"), kLongPlotFixed);
        }
        EXPECT_FALSE(exists("plots/board.~gl.~gl"));
        EXPECT_TRUE(screen().boxes.empty());
    }
}

TEST_F(HpglFilesWindowTest, FileWithoutExtensionGetsItsTemporaryBesideIt) {
    // The dot in the folder's name is the point here: changing the extension after the last dot of
    // the whole path would give plots.~gl, outside the folder.
    std::filesystem::create_directory(folder_.file("plots.d"));
    const std::string path = write("plots.d/board", kLongPlot);
    show();
    choose({path});
    process();
    EXPECT_EQ(read("plots.d/board"), kLongPlotFixed);
    EXPECT_FALSE(exists("plots.d/board.~gl"));
    EXPECT_FALSE(exists("plots.~gl"));
}

// The temporary name may reach the chosen file, or another chosen one, under another name; the
// pass must then take another temporary name rather than empty what it is about to read.
struct SpellingCase {
    std::string name;
    // Files of the plots folder with their contents.
    std::vector<std::pair<std::string, std::string>> files;
    // None leaves linkTarget unused; any board.~gl is then a plain file from the list above.
    enum class Link { None, Symbolic, Hard } link = Link::None;
    // "board.~gl" is made a link of this kind to this file.
    std::string linkTarget;
    // Names in the plots folder as the dialog returns them.
    std::vector<std::string> chosen;
    std::vector<std::pair<std::string, std::string>> expected;
};

void PrintTo(const SpellingCase& test, std::ostream* out) {
    *out << test.name;
}

class TemporarySpellingTest : public HpglFilesWindowTest,
                              public ::testing::WithParamInterface<SpellingCase> {};

// Sets up the files, then the link, since a hard link needs an existing target. The files in
// expected are read back by name afterwards, which includes those that were not chosen and must
// have kept their contents.
TEST_P(TemporarySpellingTest, TemporaryNameNeverReachesAChosenFile) {
    const SpellingCase& test = GetParam();
    for (const auto& [name, bytes] : test.files) {
        write("plots/" + name, bytes);
    }
    const std::string link = folder_.file("plots/board.~gl");
    if (test.link == SpellingCase::Link::Symbolic) {
        // The target is stored as given and resolved from the folder of the link, so a bare file
        // name is enough here, while the hard link below needs the full path.
        std::filesystem::create_symlink(test.linkTarget, link);
    } else if (test.link == SpellingCase::Link::Hard) {
        std::filesystem::create_hard_link(folder_.file("plots/" + test.linkTarget), link);
    }
    std::vector<std::string> chosen;
    for (const std::string& name : test.chosen) {
        // The names are joined as plain text, so "./board.hgl" stays in the path as
        // plots/./board.hgl, a different spelling of the same file.
        chosen.push_back(folder_.file("plots/" + name));
    }
    show();
    choose(chosen);
    process();

    EXPECT_TRUE(screen().boxes.empty());
    for (const auto& [name, bytes] : test.expected) {
        EXPECT_EQ(read("plots/" + name), bytes) << name;
    }
    if (test.link == SpellingCase::Link::Symbolic) {
        // Reading through the link would not show whether it had been swapped for a plain file, so
        // the link and its target are checked themselves.
        EXPECT_TRUE(std::filesystem::is_symlink(link)) << "the link was replaced";
        EXPECT_EQ(std::filesystem::read_symlink(link), test.linkTarget);
    }
    EXPECT_FALSE(exists("plots/board.~gl.~gl"));
}

// 5 to 1005 are again 1001 numbers with 1000 commas. The list belongs to PA here, yet the cut puts
// in the same PUPD.
const std::string kOtherPlot = "PA" + Numbers(5, 1005) + ";";
const std::string kOtherPlotFixed = "PA" + Numbers(5, 1004) + "PUPD1005;";

// With a hard link to the chosen file, board.~gl ends with the old text: the rename gives the name
// board.hgl to a new file, and the old one lives on under its other name. In the last two cases
// both files are chosen, one of them through a path with a dot, and each must end with its own
// plot rewritten.
INSTANTIATE_TEST_SUITE_P(
    Spellings, TemporarySpellingTest,
    ::testing::Values(SpellingCase{"SymbolicLinkToTheChosenFile",
                                   {{"board.hgl", kLongPlot}},
                                   SpellingCase::Link::Symbolic,
                                   "board.hgl",
                                   {"board.hgl"},
                                   {{"board.hgl", kLongPlotFixed}}},
                      SpellingCase{"SymbolicLinkToAnotherFile",
                                   {{"board.hgl", kLongPlot}, {"other.hgl", kOtherPlot}},
                                   SpellingCase::Link::Symbolic,
                                   "other.hgl",
                                   {"board.hgl"},
                                   {{"board.hgl", kLongPlotFixed}, {"other.hgl", kOtherPlot}}},
                      SpellingCase{"HardLinkToAnotherFile",
                                   {{"board.hgl", kLongPlot}, {"other.hgl", kOtherPlot}},
                                   SpellingCase::Link::Hard,
                                   "other.hgl",
                                   {"board.hgl"},
                                   {{"board.hgl", kLongPlotFixed}, {"other.hgl", kOtherPlot}}},
                      SpellingCase{"HardLinkToTheChosenFile",
                                   {{"board.hgl", kLongPlot}},
                                   SpellingCase::Link::Hard,
                                   "board.hgl",
                                   {"board.hgl"},
                                   {{"board.hgl", kLongPlotFixed}, {"board.~gl", kLongPlot}}},
                      SpellingCase{"ChosenTemporaryThenTheFileFromDot",
                                   {{"board.hgl", kLongPlot}, {"board.~gl", kOtherPlot}},
                                   SpellingCase::Link::None,
                                   "",
                                   {"board.~gl", "./board.hgl"},
                                   {{"board.hgl", kLongPlotFixed}, {"board.~gl", kOtherPlotFixed}}},
                      SpellingCase{
                          "FileFromDotThenTheChosenTemporary",
                          {{"board.hgl", kLongPlot}, {"board.~gl", kOtherPlot}},
                          SpellingCase::Link::None,
                          "",
                          {"./board.hgl", "board.~gl"},
                          {{"board.hgl", kLongPlotFixed}, {"board.~gl", kOtherPlotFixed}}}),
    [](const auto& test) { return test.param.name; });

// The rewritten file replaces the chosen one, so it must be no more readable than that was,
// whatever the umask and whatever file had the temporary name before.
TEST_F(HpglFilesWindowTest, RewrittenFileKeepsTheChosenFilesPermissions) {
    struct Case {
        ::mode_t umask;
        std::filesystem::perms chosen;
        bool temporaryExists;
    };
    using std::filesystem::perms;
    // Under umask 022 a file created in the usual way would be 0644, too open for a chosen 0600;
    // under 077 it would be 0600, too closed for a chosen 0644. The last two rows add the
    // set-group-ID and sticky bits, which must survive as well.
    const std::vector<Case> cases = {
        {022, perms::owner_read | perms::owner_write, false},
        {022, perms::owner_read | perms::owner_write | perms::group_read, false},
        {022, perms::owner_read | perms::owner_write, true},
        {077, perms::owner_read | perms::owner_write | perms::group_read | perms::others_read,
         false},
        {022, perms::set_gid | perms::owner_all | perms::group_read | perms::group_exec, false},
        {022, perms::sticky_bit | perms::owner_read | perms::owner_write, true},
    };
    const std::string path = folder_.file("plots/board.hgl");
    const std::string temporary = folder_.file("plots/board.~gl");
    show();
    for (const Case& test : cases) {
        SCOPED_TRACE(::testing::Message() << "umask " << std::oct << test.umask << ", chosen "
                                          << static_cast<unsigned>(test.chosen) << std::dec
                                          << (test.temporaryExists ? ", temporary there" : ""));
        write("plots/board.hgl", kLongPlot);
        std::filesystem::permissions(path, test.chosen);
        if (test.temporaryExists) {
            // An old temporary that is open to everyone: neither its contents nor its mode may
            // reach the rewritten file.
            write("plots/board.~gl", "old");
            std::filesystem::permissions(temporary, perms::all);
        }
        // The umask belongs to the whole process, so it is changed only for the pass and put back
        // before the checks, whose failure must not carry it into other tests.
        const ::mode_t saved = ::umask(test.umask);
        choose({path});
        process();
        ::umask(saved);
        EXPECT_TRUE(screen().boxes.empty());
        EXPECT_EQ(read("plots/board.hgl"), kLongPlotFixed);
        EXPECT_EQ(std::filesystem::status(path).permissions(), test.chosen);
        EXPECT_FALSE(exists("plots/board.~gl"));
    }
}

TEST_F(HpglFilesWindowTest, AFileOfAnotherUserKeepsItsOwnerAndGroupWhenRootRewritesIt) {
    // Without root the chown below would be refused, so there would be nothing to test.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root may give a file to another user";
    }
    const std::string path = write("plots/board.hgl", kLongPlot);
    // A rewritten file is created by root and would belong to root unless the pass hands it back
    // to this owner and group.
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    show();
    choose({path});
    process();
    EXPECT_EQ(read("plots/board.hgl"), kLongPlotFixed);
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 65534u);
    EXPECT_EQ(status.st_gid, 65534u);
}

// A read-only file is refused and leaves nothing behind, so once the user makes it writable
// the next pass rewrites it; a read-only temporary left by an older pass is no obstacle.
TEST_F(HpglFilesWindowTest, AReadOnlyFileCanBeRewrittenOnceItIsWritable) {
    using std::filesystem::perms;
    const std::string path = write("plots/board.hgl", kLongPlot);
    // The stale file has the name that the pass wants for its temporary. Being read-only, it could
    // not simply be opened for writing by an ordinary user.
    const std::string stale = write("plots/board.~gl", "left by a pass that was killed");
    std::filesystem::permissions(stale, perms::owner_read | perms::group_read);
    std::filesystem::permissions(path, perms::owner_read | perms::group_read);
    show();
    choose({path});
    process();
    ASSERT_EQ(screen().boxes.size(), 1u);
    EXPECT_EQ(screen().boxes[0].text, "File access denied.");
    EXPECT_EQ(read("plots/board.hgl"), kLongPlot);
    // The refused pass has cleared away the stale file too, not just what it wrote itself.
    EXPECT_FALSE(exists("plots/board.~gl"));

    // Adds the one bit and keeps the others, so the mode goes from 0440 to 0640, which the
    // rewritten file must show below.
    std::filesystem::permissions(path, perms::owner_write, std::filesystem::perm_options::add);
    process();
    // The boxes add up over the test, so a count that is still 1 means that the second pass raised
    // none. It ran on the same selection, which the refusal did not clear.
    EXPECT_EQ(screen().boxes.size(), 1u);
    EXPECT_EQ(read("plots/board.hgl"), kLongPlotFixed);
    EXPECT_EQ(std::filesystem::status(path).permissions(),
              perms::owner_read | perms::owner_write | perms::group_read);
    EXPECT_FALSE(exists("plots/board.~gl"));
}

// The folder is flushed after the rename; when that fails, the file is rewritten but may not
// survive a power loss, and the user hears of it.
TEST_F(HpglFilesWindowTest, FailedFlushOfTheFolderEndsThePass) {
    const std::string first = write("plots/a.hgl", kLongPlot);
    const std::string last = write("plots/b.hgl", kLongPlot);
    // The fault is tied to the folder and not to a file in it, so the flush of the temporary file
    // succeeds and the rename is reached.
    const SyncFault fault(folder_.file("plots"), EIO);
    show();
    choose({first, last});
    process();
    ASSERT_EQ(screen().boxes.size(), 1u);
    EXPECT_EQ(screen().boxes[0].text, "I/O error " + std::to_string(EIO) + ".");
    // The first file already has its new contents, as its rename came before the failing flush.
    // The pass ends there, so the second file is untouched and the name on display is still the
    // first.
    EXPECT_EQ(read("plots/a.hgl"), kLongPlotFixed);
    EXPECT_EQ(read("plots/b.hgl"), kLongPlot);
    EXPECT_EQ(form().ProcessFile->Text(), "a.hgl");
}

// Describes one way for the middle file of three to fail: by the state of the disk that prepare
// sets up, by a failing flush, or by a limit on the size of files.
struct FailureCase {
    std::string name;
    // Makes the second file of the selection fail.
    std::function<void(const std::string& chosen, const std::string& temporary)> prepare;
    std::string message;
    // The temporary file's flush to the disk fails with this error.
    std::optional<int> syncError = std::nullopt;
    // Files may grow to this size only, so that a write fails.
    std::optional<rlim_t> fileSizeLimit = std::nullopt;
};

void PrintTo(const FailureCase& test, std::ostream* out) {
    *out << test.name;
}

class PassFailureTest : public HpglFilesWindowTest,
                        public ::testing::WithParamInterface<FailureCase> {};

// Whatever step fails, the chosen file stays as it was and nothing is left beside it.
TEST_P(PassFailureTest, EndsThePassWithTheErrorBoxAndLeavesTheChosenFile) {
    const std::string first = write("plots/a.hgl", kLongPlot);
    const std::string failing = write("plots/b.hgl", kHugePlot);
    const std::string last = write("plots/c.hgl", kLongPlot);
    // Runs before the folder is listed, so a folder that prepare puts in the temporary's place
    // counts as already there and must still be there at the end.
    GetParam().prepare(failing, folder_.file("plots/b.~gl"));
    const std::vector<std::string> names = testsupport::NamesIn(folder_.file("plots"));
    std::optional<SyncFault> syncFault;
    if (GetParam().syncError) {
        // The fault is set by path, before the pass has created the file it is meant for.
        syncFault.emplace(folder_.file("plots/b.~gl"), *GetParam().syncError);
    }
    show();
    choose({first, failing, last});
    // Counted after the window is up and the files are chosen, so that the difference can come
    // only from the pass.
    const std::size_t descriptors = OpenDescriptors();
    {
        // The limit holds for the whole process, so the block ends it right after the pass, before
        // the checks.
        std::optional<testsupport::FileSizeLimit> limit;
        if (GetParam().fileSizeLimit) {
            limit.emplace(*GetParam().fileSizeLimit);
        }
        process();
    }

    ASSERT_EQ(screen().boxes.size(), 1u);
    EXPECT_EQ(screen().boxes[0].text, GetParam().message);
    EXPECT_EQ(screen().boxes[0].caption, "Vantrel");
    EXPECT_EQ(screen().boxes[0].icon, desktop::MessageIcon::Stop);
    EXPECT_EQ(screen().boxes[0].buttons, desktop::MessageButtons::Ok);
    EXPECT_EQ(OpenDescriptors(), descriptors) << "a file of the pass is still open";

    // The files before, at and after the failure each have their own outcome: done, unchanged,
    // never begun.
    EXPECT_EQ(read("plots/a.hgl"), kLongPlotFixed);
    EXPECT_EQ(read("plots/b.hgl"), kHugePlot);
    EXPECT_EQ(read("plots/c.hgl"), kLongPlot);
    EXPECT_EQ(testsupport::NamesIn(folder_.file("plots")), names);
    EXPECT_EQ(form().ProcessFile->Text(), "b.hgl");
    EXPECT_EQ(form().Label2->Caption(), "DONE!");
    EXPECT_TRUE(form().Visible());
}

// The limit of 100000 bytes lies between the plots: kLongPlot takes less than 4000 and passes,
// while kHugePlot, with more than 228000, hits it in the middle of the writing. A full disk has
// its own message whether the write or the flush reports it; an error without one is shown by its
// number.
INSTANTIATE_TEST_SUITE_P(
    Failures, PassFailureTest,
    ::testing::Values(
        FailureCase{"ReadOnlyChosenFileAtTheReplacement",
                    [](const std::string& chosen, const std::string&) {
                        std::filesystem::permissions(chosen,
                                                     std::filesystem::perms::owner_read |
                                                         std::filesystem::perms::group_read |
                                                         std::filesystem::perms::others_read);
                    },
                    "File access denied."},
        FailureCase{"TemporaryNameIsAFolderAtTheCreate",
                    [](const std::string&, const std::string& temporary) {
                        // A folder cannot be opened as a file for writing, so the pass fails
                        // before it has written a byte of this plot.
                        std::filesystem::create_directory(temporary);
                    },
                    "File access denied."},
        FailureCase{"FileSizeLimitAtAWrite", [](const std::string&, const std::string&) {},
                    "Disk full.", std::nullopt, 100000},
        FailureCase{"FullDiskAtTheFlush", [](const std::string&, const std::string&) {},
                    "Disk full.", ENOSPC},
        FailureCase{"WriteLostAtTheFlush", [](const std::string&, const std::string&) {},
                    "I/O error " + std::to_string(EIO) + ".", EIO}),
    [](const auto& test) { return test.param.name; });

// A click during the dispatch before a file may choose files anew; the running pass keeps to
// the files it started with, and the next pass takes the new ones.
TEST_F(HpglFilesWindowTest, ChoiceDuringAPassTakesEffectAtTheNextPass) {
    std::vector<std::string> chosen;
    for (const char* name : {"a", "b", "c"}) {
        chosen.push_back(write(std::string("plots/") + name + ".hgl", kLongPlot));
    }
    const std::string later = write("plots/later.hgl", kLongPlot);
    show();
    choose(chosen);

    std::vector<std::string> shownWhileDispatching;
    // This window stands in for a user who clicks during the pass. Its handler runs when the pass
    // dispatches messages, notes the name on display and makes a new choice from inside the
    // running pass.
    const win16::HWND clicker = vcl::AllocateHWnd([&](vcl::TMessage& message) {
        if (message.Msg == win16::WM_USER) {
            shownWhileDispatching.push_back(form().ProcessFile->Text());
            choose({later});
        }
    });
    // Posted and not sent: the message waits in the queue until the pass dispatches, whereas a
    // sent one would be handled here, before the pass starts.
    win16::PostMessage(clicker, win16::WM_USER, 0, 0);
    process();
    vcl::DeallocateHWnd(clicker);

    // The one message was handled at the first dispatch, with a.hgl already on display, so the new
    // choice came before any file had been rewritten.
    EXPECT_EQ(shownWhileDispatching, std::vector<std::string>{"a.hgl"});
    for (const char* name : {"a", "b", "c"}) {
        EXPECT_EQ(read(std::string("plots/") + name + ".hgl"), kLongPlotFixed) << name;
    }
    EXPECT_EQ(read("plots/later.hgl"), kLongPlot);
    process();
    EXPECT_EQ(read("plots/later.hgl"), kLongPlotFixed);
}

std::string ReadSetting(const std::string& path, const char* section, const char* key) {
    // The default is a text that the window does not store, so a missing entry can be told from
    // one that is there and empty.
    return vcl::TIniFile(path).ReadString(section, key, "<missing>");
}

TEST_F(HpglFilesWindowTest, PlaceAndFolderAreKeptFromOneStartToTheNext) {
    testsupport::FakeWindow* shown = &show();
    EXPECT_EQ(shown->position().x, 200);
    EXPECT_EQ(shown->position().y, 200);
    shown->pressCloseBox();
    EXPECT_FALSE(form().Visible());
    // Closing writes the folder entry even though nothing was chosen yet, with an empty value.
    EXPECT_EQ(ReadSetting(settingsPath(), "HPGL Dir", "Initial"), "");

    const std::string plot = write("plots/board.hgl", kLongPlot);
    show();
    choose({plot, write("plots/other.hgl", "")});
    shown->moveTo({310, 120});
    shown->pressCloseBox();
    // The folder is saved with its final slash, and the dialog gets it back in that form after the
    // restart.
    EXPECT_EQ(ReadSetting(settingsPath(), "HPGL Dir", "Initial"), folder_.file("plots/"));
    EXPECT_EQ(ReadSetting(settingsPath(), "HPGL Pos", "Top"), "120");
    EXPECT_EQ(ReadSetting(settingsPath(), "HPGL Pos", "Left"), "310");

    restart();
    EXPECT_EQ(form().SelectDialog->InitialDir(), folder_.file("plots/"));
    // The restart has built the application's forms anew, so the window is fetched again instead
    // of using the earlier pointer.
    shown = &show();
    EXPECT_EQ(shown->position().x, 310);
    EXPECT_EQ(shown->position().y, 120);
}

TEST_F(HpglFilesWindowTest, PositionIsHeldInSixteenBits) {
    folder_.write("VANTREL.INI", "[HPGL Pos]\nTop=70000\nLeft=-20\n");
    // The form made in SetUp came before these settings were written; only a new start reads them.
    restart();
    const testsupport::FakeWindow& shown = show();
    // 70000 less 65536 is 4464, while -20 fits into a signed 16-bit number and stays as it is.
    EXPECT_EQ(shown.position().y, 4464);
    EXPECT_EQ(shown.position().x, -20);
}

TEST_F(HpglFilesWindowTest, ShowingAgainAfterACloseStartsEmptyOnTheSameSelection) {
    const std::string plot = write("plots/board.hgl", kLongPlot);
    show();
    choose({plot});
    process();
    ASSERT_EQ(form().Label2->Caption(), "DONE!");
    window().pressCloseBox();

    // Puts the uncut plot back, so that the pass after the reopening has something to change and
    // its result can be told from the first one.
    write("plots/board.hgl", kLongPlot);
    testsupport::FakeWindow& shown = show();
    EXPECT_EQ(shown.controlText(shown.controlIndex("ProcessFile")), "");
    EXPECT_EQ(shown.controlText(shown.controlIndex("Label2")), "");
    // No new choice is made: closing has cleared the two texts but not the selection.
    process();
    EXPECT_EQ(read("plots/board.hgl"), kLongPlotFixed);
    EXPECT_EQ(form().Label2->Caption(), "DONE!");
}

TEST_F(HpglFilesWindowTest, RefusedSettingsWriteKeepsTheWindowOpen) {
    // A folder in the place of the settings file makes the write fail, for root as well, which a
    // read-only file would not.
    std::filesystem::create_directory(settingsPath());
    const std::string plot = write("plots/board.hgl", kLongPlot);
    show();
    choose({plot});
    process();
    window().pressCloseBox();
    ASSERT_EQ(screen().boxes.size(), 1u);
    EXPECT_EQ(screen().boxes[0].text, "Unable to write to " + settingsPath() + ".");
    // The failed write stops the close, so the window stays up with its texts and the user can try
    // again.
    EXPECT_TRUE(form().Visible());
    EXPECT_EQ(form().Label2->Caption(), "DONE!");
}

}  // namespace
}  // namespace hpgl::test
