#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "Commands.h"

extern char** environ;

namespace desktop::qt::testing {
namespace {

// An X server of the test's own, with no tray host on it.
class BareDisplay {
public:
    BareDisplay() {
        int pipeFds[2];
        if (pipe(pipeFds) != 0) {
            return;
        }
        const std::string fd = std::to_string(pipeFds[1]);
        const char* argv[] = {"Xvfb",       "-displayfd", fd.c_str(), "-screen", "0",
                              "800x600x24", "-nolisten",  "tcp",      nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const int spawned =
            posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(pipeFds[1]);
        if (spawned != 0) {
            pid_ = 0;
            close(pipeFds[0]);
            return;
        }
        // Xvfb writes the display's number once it takes connections.
        pollfd ready{pipeFds[0], POLLIN, 0};
        if (poll(&ready, 1, 10000) == 1) {
            char buffer[32] = {};
            if (read(pipeFds[0], buffer, sizeof buffer - 1) > 0) {
                name_ = ":" + std::to_string(std::atoi(buffer));
            }
        }
        close(pipeFds[0]);
    }

    ~BareDisplay() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }

    BareDisplay(const BareDisplay&) = delete;
    BareDisplay& operator=(const BareDisplay&) = delete;

    const std::string& name() const { return name_; }

private:
    pid_t pid_ = 0;
    std::string name_;
};

CommandResult runProbeOn(const std::string& display) {
    return runCommand({"env", "DISPLAY=" + display, "QT_QPA_PLATFORM=xcb", "sh", "-c",
                       "exec \"$0\" 2>&1", VANTREL_QT_TRAY_PROBE},
                      std::chrono::seconds(20));
}

TEST(QuietDesktopTest, SaysNothingWithATray) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        GTEST_SKIP() << "DISPLAY is not set: this test needs an X display with a tray host "
                        "(scripts/test starts one)";
    }
    const CommandResult result = runProbeOn(display);
    EXPECT_TRUE(result.finished);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.output, "");
}

TEST(QuietDesktopTest, RunsAndSaysNothingWhereThereIsNoTray) {
    if (!std::getenv("DISPLAY")) {
        GTEST_SKIP() << "DISPLAY is not set: the X tools of these tests are not expected here "
                        "(scripts/test starts a display)";
    }
    BareDisplay bare;
    ASSERT_FALSE(bare.name().empty()) << "Xvfb did not start";
    const CommandResult result = runProbeOn(bare.name());
    EXPECT_TRUE(result.finished);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.output, "");
}

}  // namespace
}  // namespace desktop::qt::testing
