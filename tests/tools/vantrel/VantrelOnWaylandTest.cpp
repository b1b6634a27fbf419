// The program under Qt's wayland platform on a headless weston of the test's own, with a
// session bus and a StatusNotifier watcher and host of its own: it starts, registers its item and
// opens its menu when the item is activated.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Commands.h"
#include "ProgramCopy.h"
#include "XScreen.h"
#include "testsupport/PrivateServices.h"
#include "testsupport/RunningProgram.h"
#include "testsupport/TempFolder.h"

namespace vantrel_test {
namespace {

using desktop::qt::testing::runCommand;
using testsupport::Launch;
using testsupport::PrivateBus;
using testsupport::ReadFile;
using testsupport::RunningProgram;
using testsupport::TempFolder;

// The order matters: the compositor's socket comes first, then the bus and its host, then the
// program, each waited for because the next one connects to it. Locals are destroyed in reverse,
// so the folder with the socket and the logs goes last.
TEST(VantrelOnWayland, StartsRegistersItsItemAndOpensItsMenuOnActivate) {
    if (!std::filesystem::exists("/usr/bin/weston")) {
        GTEST_SKIP() << "weston is not installed (scripts/install-deps installs it)";
    }
    TempFolder folder;
    MakeOwnFolder(folder.path() / "runtime");
    const std::string executable = CopyProgramInto(folder, kStillSettings);
    const std::string runtime = folder.file("runtime");

    // The pixman renderer draws in software, so no GPU is needed, and an idle time of 0 keeps
    // weston from going idle during the waits.
    RunningProgram compositor(Launch{"/usr/bin/weston",
                                     {{"XDG_RUNTIME_DIR", runtime}, {"DISPLAY", std::nullopt}},
                                     folder.file("weston.txt"),
                                     {"--backend=headless-backend.so", "--use-pixman",
                                      "--socket=vantrel-test", "--idle-time=0"}});
    ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(runtime + "/vantrel-test"); },
                          "the compositor's socket"))
        << ReadFile(folder.file("weston.txt"));
    PrivateBus session;
    // The host and the program share this map, so both become clients of the same compositor.
    // GDK_BACKEND holds GTK to Wayland as QT_QPA_PLATFORM, added below, does Qt.
    const std::map<std::string, std::optional<std::string>> wayland{
        {"XDG_RUNTIME_DIR", runtime},
        {"WAYLAND_DISPLAY", "vantrel-test"},
        {"DISPLAY", std::nullopt},
        {"GDK_BACKEND", "wayland"}};
    ASSERT_TRUE(session.startHost(wayland))
        << "the host did not register with its watcher: " << session.hostLog();
    const std::string& address = session.address();
    auto environment = wayland;
    // insert leaves keys that are already there alone; none of these five is in the first map, so
    // all are added.
    environment.insert({{"DBUS_SESSION_BUS_ADDRESS", address},
                        {"QT_QPA_PLATFORM", "wayland"},
                        {"VANTREL_WINDIR", folder.file("windows")},
                        {"VANTREL_PRINTERS", "file"},
                        {"VANTREL_TRACE", "1"}});

    RunningProgram program(Launch{executable, environment, folder.file("output.txt")});
    std::string item;
    // The result can be ignored: on the deadline item is still empty, and the assertion below ends
    // the test with the program's output.
    waitUntil(
        [&] {
            const std::vector<std::string> mine = testsupport::ItemsOf(address, program.pid());
            item = mine.empty() ? "" : mine.front();
            return !item.empty();
        },
        "the program's item registered");
    ASSERT_FALSE(item.empty()) << ReadFile(folder.file("output.txt"));

    // gdbus exits with a status other than 0 when the call fails, so an item that rejects Activate
    // ends the test here.
    ASSERT_EQ(runCommand({"gdbus", "call", "--address", address, "--dest", item, "--object-path",
                          "/StatusNotifierItem", "--method", "org.kde.StatusNotifierItem.Activate",
                          "10", "10"})
                  .exitStatus,
              0);
    // The newline in the searched text keeps a half-written line from matching.
    EXPECT_TRUE(waitUntil(
        [&] {
            return ReadFile(folder.file("output.txt")).find("menu shown\n") != std::string::npos;
        },
        "the menu shown by the compositor"))
        << ReadFile(folder.file("output.txt"));
    EXPECT_TRUE(program.running());
}

}  // namespace
}  // namespace vantrel_test
