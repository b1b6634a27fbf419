// The settings file and WIN.INI as the real program writes them: installed in a folder that
// its user may not write, shared by a group, spelled in capitals, linked, on a full disk,
// and killed in the middle of a write.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "CommandRun.h"
#include "testsupport/SystemCallKill.h"
#include "testsupport/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using testsupport::NamesIn;
using testsupport::ReadFile;
using testsupport::StatusOf;
using testsupport::TempFolder;

constexpr const char* kWinIni =
    "[windows]\r\ndevice=Laser,HPPCL,LPT1:\r\n[Devices]\r\nLaser=HPPCL,LPT1:\r\n"
    "Plotter=HPGL,COM1:\r\n";

constexpr const char* kSettingsAfterClose =
    "[Time]\r\nSplashTime=50\r\nCheckTime=100\r\nShiftTime=600\r\n\r\n[Options]\r\nDateIcon=1\r\n";

constexpr const char* kClose = "tray click left\nmenu \"Close\"\n";
constexpr const char* kHpglWindowThenClose =
    "tray click left\nmenu \"Fix HPGL\"\nclose Form2\ntray click left\nmenu \"Close\"\n";

// What the HPGL files window writes when it closes, unmoved and with no file chosen.
constexpr const char* kHpglSettings =
    "[HPGL Dir]\r\nInitial=\r\n\r\n[HPGL Pos]\r\nTop=200\r\nLeft=200\r\n";

// Runs as the user who owns nothing here: as root, without the capabilities that let root
// write where the permissions say no.
std::string AsAnOrdinaryUser() {
    return ::geteuid() == 0 ? "setpriv --bounding-set=-dac_override,-dac_read_search,-fowner " : "";
}

class ProfileFilesOfTheProgram : public testing::Test {
protected:
    void SetUp() override {
        folder_.write("windows/win.ini", kWinIni);
        fs::create_directories(folder_.file("bin"));
    }

    // The simulator on the script, with `wrapper` in front of it and the command run in
    // `workingFolder`.
    Outcome run(const std::string& script, const std::string& wrapper = "",
                const std::string& exe = "", const std::string& workingFolder = "") {
        folder_.write("script.txt", script);
        const std::string command =
            "cd " + Quoted(workingFolder.empty() ? folder_.path().string() : workingFolder) +
            " && env XDG_CONFIG_HOME=" + Quoted(folder_.file("config")) + " " + wrapper +
            "timeout 60 " + simulator_ + " --exe " +
            Quoted(exe.empty() ? folder_.file("bin/VANTREL") : exe) + " --windows-dir " +
            Quoted(folder_.file("windows")) + " --printers file --script " +
            Quoted(folder_.file("script.txt")) + " 2>" + Quoted(folder_.file("stderr.txt"));
        return RunToEnd(command);
    }
    std::string errors() const { return ReadFile(folder_.file("stderr.txt")); }
    std::string stored(const std::string& path) const {
        return folder_.file("config/vantrel/VirtualStore") + path;
    }

    TempFolder folder_;
    // Another user may not reach the build's own: a test that runs as one copies it.
    std::string simulator_ = VANTREL_SIM;
};

TEST_F(ProfileFilesOfTheProgram, AnInstalledProgramKeepsItsSettingsInThePerUserStore) {
    const std::string exe = folder_.file("opt/vantrel/VANTREL");
    const std::string settings = folder_.file("opt/vantrel/VANTREL.INI");
    fs::create_directories(folder_.file("opt/vantrel"));
    ASSERT_EQ(::chmod(folder_.file("opt/vantrel").c_str(), 0555), 0);

    const Outcome first = run(kClose, AsAnOrdinaryUser(), exe);
    EXPECT_EQ(first.status, 0) << errors();
    EXPECT_EQ(first.transcript.find("messagebox"), std::string::npos) << first.transcript;
    EXPECT_EQ(ReadFile(stored(settings)), kSettingsAfterClose);
    EXPECT_FALSE(fs::exists(settings));

    // The user shortens the splash to two seconds in the stored copy.
    folder_.write("config/vantrel/VirtualStore" + settings,
                  "[Time]\r\nSplashTime=20\r\nCheckTime=100\r\nShiftTime=600\r\n");
    const Outcome second = run("wait 2100\n" + std::string(kClose), AsAnOrdinaryUser(), exe);
    EXPECT_EQ(second.status, 0) << errors();
    EXPECT_NE(second.transcript.find("> wait 2100\ntaskbar hide\nwindow Form1 hide\n"),
              std::string::npos)
        << second.transcript;
    EXPECT_EQ(ReadFile(stored(settings)),
              "[Time]\r\nSplashTime=20\r\nCheckTime=100\r\nShiftTime=600\r\n")
        << "the edited copy is the settings file that exists";

    // A file beside the executable that the user may write is used where it lies.
    ASSERT_EQ(::chmod(folder_.file("opt/vantrel").c_str(), 0755), 0);
    folder_.write("opt/vantrel/VANTREL.INI", "[Time]\r\nSplashTime=20\r\n");
    ASSERT_EQ(::chmod(settings.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(folder_.file("opt/vantrel").c_str(), 0555), 0);
    const Outcome third =
        run("wait 2100\n" + std::string(kHpglWindowThenClose), AsAnOrdinaryUser(), exe);
    EXPECT_EQ(third.status, 0) << errors();
    EXPECT_NE(third.transcript.find("> wait 2100\ntaskbar hide\n"), std::string::npos)
        << third.transcript;
    EXPECT_EQ(third.transcript.find("messagebox"), std::string::npos) << third.transcript;
    EXPECT_EQ(ReadFile(settings), "[Time]\r\nSplashTime=20\r\n\r\n" + std::string(kHpglSettings));
    EXPECT_EQ(ReadFile(stored(settings)),
              "[Time]\r\nSplashTime=20\r\nCheckTime=100\r\nShiftTime=600\r\n");
}

// A plot file in a folder that the user may not write is rewritten where it lies or not at
// all; the store holds the settings alone.
TEST_F(ProfileFilesOfTheProgram, PlotFilesAreNeverMovedToTheStore) {
    const std::string exe = folder_.file("opt/vantrel/VANTREL");
    const std::string plot = folder_.write("opt/plots/board.hgl", "IN;PD1,2,3;\n");
    fs::create_directories(folder_.file("opt/vantrel"));
    ASSERT_EQ(::chmod(folder_.file("opt/vantrel").c_str(), 0555), 0);
    ASSERT_EQ(::chmod(folder_.file("opt/plots").c_str(), 0555), 0);
    const Outcome outcome =
        run("tray click left\nmenu \"Fix HPGL\"\nclick Form2.SelectBtn\nfiles \"" + plot +
                "\"\nclick Form2.ProcessBtn\nanswer ok\nclose Form2\n" + std::string(kClose),
            AsAnOrdinaryUser(), exe);
    EXPECT_EQ(outcome.status, 0) << errors();
    EXPECT_NE(outcome.transcript.find("messagebox stop ok"), std::string::npos)
        << outcome.transcript;
    EXPECT_EQ(ReadFile(plot), "IN;PD1,2,3;\n");
    std::vector<std::string> stored;
    for (const auto& entry : fs::recursive_directory_iterator(folder_.file("config"))) {
        if (!entry.is_directory()) {
            stored.push_back(entry.path().string());
        }
    }
    EXPECT_EQ(stored,
              std::vector<std::string>{this->stored(folder_.file("opt/vantrel/VANTREL.INI"))});
}

TEST_F(ProfileFilesOfTheProgram, WinIniIsFoundInAnyCaseAndWrittenBackWithItsOwnLineEnds) {
    const struct {
        const char* name;
        const char* end;
    } cases[] = {{"WIN.INI", "\r\n"}, {"Win.ini", "\r"}, {"win.ini", "\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string end = c.end;
        fs::remove_all(folder_.file("windows"));
        folder_.write(std::string("windows/") + c.name,
                      "[windows]" + end + "device=Laser,HPPCL,LPT1:" + end + "[Devices]" + end +
                          "Laser=HPPCL,LPT1:" + end + "Plotter=HPGL,COM1:" + end);
        const Outcome outcome = run("tray click left\nmenu \"Plotter\"\n" + std::string(kClose));
        EXPECT_EQ(outcome.status, 0) << errors();
        EXPECT_NE(outcome.transcript.find("- | [x] \"Laser\" | \"Plotter\" | \"\""),
                  std::string::npos)
            << outcome.transcript;
        EXPECT_EQ(NamesIn(folder_.file("windows")), std::vector<std::string>{c.name});
        EXPECT_EQ(ReadFile(folder_.file(std::string("windows/") + c.name)),
                  "[windows]" + end + "device=Plotter,HPGL,COM1:" + end + "[Devices]" + end +
                      "Laser=HPPCL,LPT1:" + end + "Plotter=HPGL,COM1:" + end);
    }
}

TEST_F(ProfileFilesOfTheProgram, AGroupSharedWinIniStaysTheOwnersWhenAMemberChoosesAPrinter) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root may act as the members of a group";
    }
    const std::string winIni = folder_.file("windows/win.ini");
    ASSERT_EQ(::chmod(folder_.path().c_str(), 0755), 0);
    ASSERT_EQ(::chown(folder_.file("windows").c_str(), 4201, 4200), 0);
    ASSERT_EQ(::chmod(folder_.file("windows").c_str(), 0775), 0);
    ASSERT_EQ(::chown(winIni.c_str(), 4201, 4200), 0);
    ASSERT_EQ(::chmod(winIni.c_str(), 0664), 0);
    ASSERT_EQ(::chown(folder_.file("bin").c_str(), 4202, 4202), 0);
    const ino_t before = StatusOf(winIni).st_ino;
    simulator_ = folder_.file("vantrel-sim");
    fs::copy_file(VANTREL_SIM, simulator_);

    const Outcome outcome = run("tray click left\nmenu \"Plotter\"\n" + std::string(kClose),
                                "setpriv --reuid=4202 --regid=4202 --groups=4200 ");
    EXPECT_EQ(outcome.status, 0) << errors();
    EXPECT_EQ(outcome.transcript.find("messagebox"), std::string::npos) << outcome.transcript;
    EXPECT_NE(ReadFile(winIni).find("\r\ndevice=Plotter,HPGL,COM1:\r\n"), std::string::npos);
    const struct stat after = StatusOf(winIni);
    EXPECT_EQ(after.st_uid, 4201u);
    EXPECT_EQ(after.st_gid, 4200u);
    EXPECT_EQ(after.st_mode & 07777, 0664u);
    EXPECT_EQ(after.st_ino, before);
}

// A settings file that is more than one name of its own keeps being what it was: both names
// of a hard link read the new settings, a symbolic link still points at its file, and
// another user's file stays theirs when root runs the program.
TEST_F(ProfileFilesOfTheProgram, ASettingsFileKeepsItsLinksAndItsOwner) {
    const std::string settings = folder_.file("bin/VANTREL.INI");
    const std::string elsewhere = folder_.write("elsewhere/VANTREL.INI", "");
    const struct {
        const char* what;
        bool needsRoot;
        std::function<void()> plant;
        std::function<void()> check;
    } cases[] = {
        {"a hard link", false, [&] { ASSERT_EQ(::link(elsewhere.c_str(), settings.c_str()), 0); },
         [&] {
             EXPECT_EQ(ReadFile(elsewhere), kHpglSettings);
             EXPECT_EQ(StatusOf(settings).st_ino, StatusOf(elsewhere).st_ino);
         }},
        {"a symbolic link", false,
         [&] { ASSERT_EQ(::symlink("../elsewhere/VANTREL.INI", settings.c_str()), 0); },
         [&] {
             EXPECT_EQ(ReadFile(elsewhere), kHpglSettings);
             EXPECT_TRUE(fs::is_symlink(settings));
         }},
        {"another user's file", true,
         [&] {
             folder_.write("bin/VANTREL.INI", "");
             ASSERT_EQ(::chown(settings.c_str(), 65534, 65534), 0);
             ASSERT_EQ(::chmod(settings.c_str(), 0640), 0);
         },
         [&] {
             const struct stat status = StatusOf(settings);
             EXPECT_EQ(status.st_uid, 65534u);
             EXPECT_EQ(status.st_gid, 65534u);
             EXPECT_EQ(status.st_mode & 07777, 0640u);
         }},
    };
    for (const auto& c : cases) {
        if (c.needsRoot && ::geteuid() != 0) {
            continue;
        }
        SCOPED_TRACE(c.what);
        fs::remove(settings);
        folder_.write("elsewhere/VANTREL.INI", "");
        c.plant();
        const Outcome outcome = run(kHpglWindowThenClose);
        EXPECT_EQ(outcome.status, 0) << errors();
        EXPECT_EQ(ReadFile(settings), kHpglSettings);
        c.check();
        EXPECT_EQ(NamesIn(folder_.file("bin")), std::vector<std::string>{"VANTREL.INI"});
    }
}

TEST_F(ProfileFilesOfTheProgram, ANameWithoutAFolderTestsTheSettingsFileThatItWrites) {
    const Outcome first = run(kClose, "", "VANTREL", folder_.file("bin"));
    EXPECT_EQ(first.status, 0) << errors();
    EXPECT_EQ(ReadFile(folder_.file("bin/VANTREL.INI")), kSettingsAfterClose);

    folder_.write("bin/VANTREL.INI", "[Time]\r\nSplashTime=20\r\n");
    const Outcome second = run(kClose, "", "VANTREL", folder_.file("bin"));
    EXPECT_EQ(second.status, 0) << errors();
    EXPECT_EQ(ReadFile(folder_.file("bin/VANTREL.INI")), "[Time]\r\nSplashTime=20\r\n")
        << "the user's edited file is never overwritten";
    EXPECT_EQ(NamesIn(folder_.file("windows")), std::vector<std::string>{"win.ini"});
}

// The settings file's folder is a small file system that is full: the write is refused with
// the program's message, which names the file, and the file keeps its text, whether it would
// have been replaced or, having a second name, rewritten in place.
TEST_F(ProfileFilesOfTheProgram, AFullDiskRefusesTheWriteAndLeavesTheSettingsAsTheyWere) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root may mount a small file system";
    }
    const std::string bin = folder_.file("bin");
    // Nearly one page, so that what the HPGL files window adds needs another.
    const std::string before = "[Other]\r\nx=" + std::string(4064, 'x') + "\r\n";
    folder_.write("before.ini", before);
    const std::string script =
        "tray click left\nmenu \"Fix HPGL\"\nclose Form2\nanswer ok\n" + std::string(kClose);
    const struct {
        const char* what;
        const char* plant;
        const char* names;
    } cases[] = {
        {"a file of its own", "true", "VANTREL.INI\nfiller\n"},
        {"a file with a second name", "ln \"$0\"/VANTREL.INI \"$0\"/second.INI",
         "VANTREL.INI\nfiller\nsecond.INI\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // In a mount namespace of its own, so that the file system goes with the command.
        const std::string wrapper =
            "unshare --mount --propagation private sh -c '"
            "mount -t tmpfs -o size=64k tmpfs \"$0\" && cp \"$0\"/../before.ini \"$0\"/VANTREL.INI "
            "&& " +
            std::string(c.plant) +
            " && (dd if=/dev/zero of=\"$0\"/filler bs=4k 2>/dev/null; true) && "
            "\"$@\"; status=$?; cat \"$0\"/VANTREL.INI > \"$0\"/../after.ini; "
            "ls -A \"$0\" | sort > \"$0\"/../names.txt; exit $status' " +
            Quoted(bin) + " ";
        const Outcome outcome = run(script, wrapper);
        EXPECT_EQ(outcome.status, 0) << errors();
        EXPECT_NE(outcome.transcript.find("messagebox stop ok \"Unable to write to " + bin +
                                          "/VANTREL.INI.\" caption \"Vantrel\""),
                  std::string::npos)
            << outcome.transcript;
        EXPECT_TRUE(ReadFile(folder_.file("after.ini")) == before) << "the settings changed";
        EXPECT_EQ(ReadFile(folder_.file("names.txt")), c.names)
            << "no temporary file is left on the full disk";
    }
}

// Killed before each system call from the moment the first Close starts to write the
// settings, the program leaves no settings file or one that some of its writes made whole.
TEST_F(ProfileFilesOfTheProgram, AFirstCloseKilledAtAnySystemCallLeavesWholeSettings) {
    const std::string bin = folder_.file("bin") + "/";
    const std::string settings = bin + "VANTREL.INI";
    const std::vector<std::string> whole = {
        "[Time]\r\nSplashTime=50\r\n",
        "[Time]\r\nSplashTime=50\r\nCheckTime=100\r\n",
        "[Time]\r\nSplashTime=50\r\nCheckTime=100\r\nShiftTime=600\r\n",
        kSettingsAfterClose,
    };
    folder_.write("script.txt", kClose);
    const std::vector<std::string> arguments = {VANTREL_SIM,
                                                "--exe",
                                                bin + "VANTREL",
                                                "--printers",
                                                "file",
                                                "--windows-dir",
                                                folder_.file("windows"),
                                                "--script",
                                                folder_.file("script.txt")};
    const auto simulator = [&] { testsupport::ExecQuietly(arguments); };
    const auto startsWriting = [&](const testsupport::SystemCall& call) {
        return call.number == SYS_openat && (call.arguments[2] & (O_WRONLY | O_RDWR)) != 0 &&
               call.text(1).starts_with(bin);
    };
    int kills = 0;
    const int status = testsupport::KillAtEachSystemCall(simulator, startsWriting, [&](int call) {
        ++kills;
        if (fs::exists(settings)) {
            const std::string now = ReadFile(settings);
            EXPECT_NE(std::find(whole.begin(), whole.end(), now), whole.end())
                << "killed at call " << call << ":\n"
                << now;
        }
        for (const std::string& name : NamesIn(bin)) {
            fs::remove(bin + name);
        }
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadFile(settings), kSettingsAfterClose);
    EXPECT_GT(kills, 40) << "four writes make more system calls than that";
}

}  // namespace
