/*
 * Drives text files through real files and devices: reading up to Ctrl-Z, buffered reading,
 * writing, closing, erasing and renaming, with the error number and message of each expected
 * failure. An fsync defined here takes the place of the C library's in this executable, and a
 * guard object sets the error it reports through one shared variable, so a failing disk can be
 * staged. Files are prepared and inspected with helpers outside TextFile, so that its reading and
 * writing are not just compared with each other.
 */
#include "vcl/TextFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <utility>

#include "ExpectInOutError.h"
#include "testsupport/TempFolder.h"
#include "vcl/Exceptions.h"

namespace vcl::test {
namespace {

// When not 0, every fsync of this executable fails with this error, as a disk that lost a
// write reports it.
int failingSyncError = 0;

// Makes fsync fail for the guard's lifetime. The destructor sets the variable to 0 and not to its
// earlier value, so guards must not be nested: the end of the inner one would switch off the
// outer.
class SyncFailure {
public:
    explicit SyncFailure(int error) { failingSyncError = error; }
    SyncFailure(const SyncFailure&) = delete;
    SyncFailure& operator=(const SyncFailure&) = delete;
    ~SyncFailure() { failingSyncError = 0; }
};

}  // namespace
}  // namespace vcl::test

// C linkage gives this function the library's own symbol name, so calls to fsync in the code under
// test bind to it.
extern "C" int fsync(int descriptor) {
    if (vcl::test::failingSyncError != 0) {
        errno = vcl::test::failingSyncError;
        return -1;
    }
    // Asks the kernel directly, because a call to fsync here would come back to this function
    // without end.
    return static_cast<int>(::syscall(SYS_fsync, descriptor));
}

namespace vcl::test {
namespace {

// Eof is asked before each Read, so an empty file gives an empty text and the end marker is never
// added to it.
std::string readText(const std::string& path) {
    TextFile file(path);
    file.Reset();
    std::string text;
    while (!file.Eof()) {
        text += file.Read();
    }
    file.Close();
    return text;
}

TEST(TextFile, TextEndsAtFirstCtrlZAndKeepsEveryOtherByte) {
    testsupport::TempFolder folder;
    std::string allBytes;
    for (int c = 0; c < 256; ++c) {
        // 26 is Ctrl-Z, which would end the text. The other 255 values, zero and lone line ends
        // among them, must come back unchanged.
        if (c != 26) {
            allBytes += static_cast<char>(c);
        }
    }
    EXPECT_EQ(readText(folder.write("plain", allBytes + "\r\nend\n")), allBytes + "\r\nend\n");
    EXPECT_EQ(readText(folder.write("stopped", std::string("PD1,2;\x1aPU;"))), "PD1,2;");
    EXPECT_EQ(readText(folder.write("empty", "")), "");

    TextFile file(folder.write("end", std::string("A\x1a")));
    file.Reset();
    EXPECT_EQ(file.Read(), 'A');
    EXPECT_TRUE(file.Eof());
    // Reading at the end raises nothing; it gives the marker, even though a Ctrl-Z byte is what
    // stands there.
    EXPECT_EQ(file.Read(), TextFile::kEndOfText);
    file.Close();
}

// The text crosses the file's buffer, so each kind of read must go on across its refills.
TEST(TextFile, BufferedTextStopsAtTheFirstCtrlZAndBytesGoOnPastIt) {
    testsupport::TempFolder folder;
    std::string text(150000, 'x');
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A running alphabet makes swapped pieces visible, which a run of one letter would hide.
        text[i] = static_cast<char>('a' + i % 26);
    }
    const std::string rest = std::string("\x1a") + text + "\x1a" + text;
    TextFile file(folder.write("raster.prn", text + rest));
    file.Reset();
    std::string read;
    // An empty view is the end signal. Each view is copied out before the next read, which may
    // refill the buffer.
    for (std::string_view view; !(view = file.ReadBuffered()).empty();) {
        read += view;
    }
    EXPECT_EQ(read, text);
    EXPECT_TRUE(file.Eof());
    // Reading text again stays stopped at the Ctrl-Z, which has not been consumed. The byte reads
    // below therefore begin with that very Ctrl-Z and also run through the second one, giving the
    // whole of rest.
    EXPECT_EQ(file.ReadBuffered(), "");
    read.clear();
    for (std::string_view view; !(view = file.ReadBufferedBytes()).empty();) {
        read += view;
    }
    EXPECT_EQ(read, rest);
    file.Close();
}

// Only the reporting can be shown here: whether the bytes really reached the platter is the
// disk's affair.
TEST(TextFile, CloseAfterWritingReportsAFailedFlushToTheDisk) {
    testsupport::TempFolder folder;
    TextFile file(folder.file("plot"));
    file.Rewrite();
    file.Write("PA10,10;");
    {
        const SyncFailure failure(EIO);
        ExpectInOutError([&] { file.Close(); }, EIO, "I/O error " + std::to_string(EIO));
        // The file counts as closed although Close raised, so the same object can be opened again
        // below.
        EXPECT_FALSE(file.IsOpen());
    }
    {
        // Devices and pipes have nothing to flush and say so; that is no failure.
        const SyncFailure unsupported(EINVAL);
        file.Rewrite();
        file.Close();
    }
}

TEST(TextFile, LongTextCrossesTheBufferWhole) {
    testsupport::TempFolder folder;
    std::string text;
    for (int i = 0; i < 200000; ++i) {
        text += static_cast<char>('a' + i % 26);
    }
    TextFile out(folder.file("long"));
    out.Rewrite();
    for (char c : text) {
        out.Write(c);
    }
    out.Close();
    // The raw bytes are checked before the text is read through TextFile, so an error in writing
    // cannot be masked by a matching one in reading.
    EXPECT_EQ(testsupport::ReadFile(folder.file("long")), text);
    EXPECT_EQ(readText(folder.file("long")), text);
}

TEST(TextFile, RewriteEmptiesAnExistingFile) {
    testsupport::TempFolder folder;
    const std::string path = folder.write("old", "old contents");
    TextFile file(path);
    file.Rewrite();
    // Shorter than the old text: overwriting without emptying the file would leave "new contents".
    file.Write("new");
    file.Close();
    EXPECT_EQ(testsupport::ReadFile(path), "new");
}

TEST(TextFile, FailuresRaiseTheirKindAndMessage) {
    testsupport::TempFolder folder;
    const std::string readOnly = folder.write("readonly.hgl", "IN;");
    ::chmod(readOnly.c_str(), 0444);
    const std::string notAFolder = folder.write("plain", "x");

    ExpectInOutError([&] { TextFile(folder.file("missing")).Reset(); }, 2, "File not found");
    // A plain file used as a folder is a different system error from a missing name, hence 3 and
    // not 2.
    ExpectInOutError([&] { TextFile(notAFolder + "/inside").Reset(); }, 3, "Invalid filename");
    ExpectInOutError([&] { TextFile(folder.file("missing")).Erase(); }, 2, "File not found");
    // POSIX lets a file be unlinked when its folder is writable, whatever the file's own mode, so
    // this refusal depends on looking at the file itself.
    ExpectInOutError([&] { TextFile(readOnly).Erase(); }, 5, "File access denied");
    ExpectInOutError([&] { TextFile(readOnly).Rewrite(); }, 5, "File access denied");
    ExpectInOutError([&] { TextFile(folder.file("")).Reset(); }, 5, "File access denied");
    ExpectInOutError(
        [&] {
            // This device can be opened but has no room for any write. Three bytes may wait in the
            // buffer until Close, so the whole sequence runs inside the check.
            TextFile full("/dev/full");
            full.Rewrite();
            full.Write("IN;");
            full.Close();
        },
        101, "Disk full");
    ExpectInOutError([&] { TextFile(folder.file("missing")).Rename(folder.file("other")); }, 2,
                     "File not found");
    EXPECT_EQ(testsupport::ReadFile(readOnly), "IN;");
}

TEST(TextFile, MisuseOfAFileRaisesRuntimeErrors) {
    testsupport::TempFolder folder;
    TextFile file(folder.write("f", "x"));
    // The number depends on the call as well as the state: a file that is not open gives 103 on
    // Close but 104 on Read, and one open for reading gives 105 on Write.
    ExpectInOutError([&] { file.Close(); }, 103, "I/O error 103");
    ExpectInOutError([&] { file.Read(); }, 104, "I/O error 104");
    file.Reset();
    ExpectInOutError([&] { file.Write('y'); }, 105, "I/O error 105");
    file.Close();
}

TEST(TextFile, OtherSystemErrorsShowTheirNumber) {
    const EInOutError error = EInOutError::FromErrno(EIO);
    EXPECT_EQ(error.ErrorCode(), EIO);
    EXPECT_EQ(error.Message(), "I/O error " + std::to_string(EIO));
}

TEST(TextFile, EraseAndRenameReplaceAFileThroughItsTemporary) {
    testsupport::TempFolder folder;
    const std::string chosen = folder.write("board.hgl", "old");
    const std::string temporary = folder.write("board.~gl", "new");
    TextFile original(chosen);
    TextFile replacement(temporary);

    // The system's rename would silently replace the target, so Rename has to refuse an existing
    // one itself. That is why Erase must come first.
    ExpectInOutError([&] { replacement.Rename(chosen); }, 5, "File access denied");
    original.Erase();
    replacement.Rename(chosen);

    // The object follows its file to the new name.
    EXPECT_EQ(replacement.Path(), chosen);
    EXPECT_EQ(testsupport::ReadFile(chosen), "new");
    struct stat status {};
    EXPECT_NE(::stat(temporary.c_str(), &status), 0);
}

TEST(TextFile, UnwrittenTextReachesTheFileWhenTheObjectGoes) {
    testsupport::TempFolder folder;
    {
        // There is no Close here: the end of the block destroys the object, and that alone must
        // write out the buffered text.
        TextFile file(folder.file("partial"));
        file.Rewrite();
        file.Write("PA10,10;");
    }
    EXPECT_EQ(testsupport::ReadFile(folder.file("partial")), "PA10,10;");
}

}  // namespace
}  // namespace vcl::test
