/*
 * Checks FileReplacement, which gathers writes in a temporary file and puts it in the target's
 * place on Commit. One test follows a success, the other the failures and what they leave on disk.
 */
#include "vcl/FileReplacement.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "ExpectInOutError.h"
#include "testsupport/TempFolder.h"
#include "vcl/Exceptions.h"

namespace vcl::test {
namespace {

namespace fs = std::filesystem;

TEST(FileReplacement, ReplacesTheFileWholeWithItsModeThroughAFreshTemporary) {
    testsupport::TempFolder folder;
    const std::string target = folder.write("board.hgl", "old");
    // The mode includes the set-group-ID bit, so carrying over only the nine permission bits would
    // fail the last mode check.
    ASSERT_EQ(::chmod(target.c_str(), 02754), 0);
    const std::string temporary = folder.write("board.~gl", "left behind");
    // The leftover is read-only, so the 0600 expected below shows that it was not simply reused.
    ASSERT_EQ(::chmod(temporary.c_str(), 0444), 0);
    FileReplacement replacement(target, temporary);
    EXPECT_EQ(testsupport::StatusOf(temporary).st_mode & 07777, 0600u)
        << "created anew, writable by its owner";
    replacement.Write("new ");
    replacement.Write("content");
    EXPECT_EQ(testsupport::ReadFile(target), "old");
    replacement.Commit();
    EXPECT_EQ(testsupport::ReadFile(target), "new content");
    EXPECT_EQ(testsupport::StatusOf(target).st_mode & 07777, 02754u);
    EXPECT_FALSE(fs::exists(temporary));
}

// The read-only rule of deleting a file holds for replacing it, and the temporary goes.
TEST(FileReplacement, FailuresRaiseTheirKindAndLeaveNoTemporary) {
    testsupport::TempFolder folder;
    const std::string readOnly = folder.write("readonly.hgl", "kept");
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    {
        // The inner scope destroys the replacement before the checks that follow. A read-only
        // target does not stop construction or writing; only Commit refuses it.
        FileReplacement replacement(readOnly, folder.file("readonly.~gl"));
        replacement.Write("never seen");
        ExpectInOutError([&] { replacement.Commit(); }, 5, "File access denied");
    }
    EXPECT_EQ(testsupport::ReadFile(readOnly), "kept");
    EXPECT_FALSE(fs::exists(folder.file("readonly.~gl")));

    // A folder in the temporary's place makes construction fail and must itself survive, while a
    // missing parent folder gives code 2 instead.
    fs::create_directory(folder.file("folder.~gl"));
    ExpectInOutError([&] { FileReplacement(readOnly, folder.file("folder.~gl")); }, 5,
                     "File access denied");
    ExpectInOutError([&] { FileReplacement(readOnly, folder.file("missing/board.~gl")); }, 2,
                     "File not found");
    EXPECT_TRUE(fs::is_directory(folder.file("folder.~gl")));
}

}  // namespace
}  // namespace vcl::test
