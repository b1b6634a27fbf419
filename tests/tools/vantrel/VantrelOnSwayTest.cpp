// The program under sway, a tiling Wayland compositor, with waybar's tray: sway on its X11
// backend inside an Xvfb of the test's own, where a real pointer exists; a session bus of its
// own. sway refuses to run as root, so it and waybar run as the user nobody. waybar draws the
// program's menu at its icon, and a printer chosen there becomes the default; the splash is
// one window, with no empty one for the taskbar button.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <string>

#include "Commands.h"
#include "ProgramCopy.h"
#include "XScreen.h"
#include "testsupport/Lpstat.h"
#include "testsupport/PrivateServices.h"
#include "testsupport/RunningProgram.h"
#include "testsupport/ScopedEnvironment.h"
#include "testsupport/TempFolder.h"

namespace vantrel_test {
namespace {

using desktop::qt::testing::runCommand;
using testsupport::Launch;
using testsupport::ReadFile;
using testsupport::RunningProgram;
using testsupport::TempFolder;

// Used twice: waybar's configuration asks for a bar of this height, and the test looks for the
// icon in the top 30 pixels and for the menu from y = 30 down.
constexpr int kBarHeight = 30;

bool installed(const char* program) {
    // Takes a full path: PATH is not searched, so a bare program name would be looked up in the
    // working directory.
    return std::filesystem::exists(program);
}

// Each test gets a compositor, bar, bus and display of its own from SetUp; the program itself
// starts only when the test calls startProgram, which needs the bus and the Wayland socket found
// there.
class VantrelOnSway : public testing::Test {
protected:
    void SetUp() override {
        if (!installed("/usr/bin/sway") || !installed("/usr/bin/waybar") ||
            !installed("/usr/bin/setpriv")) {
            GTEST_SKIP() << "sway, waybar or setpriv is not installed (scripts/install-deps "
                            "installs them)";
        }
        if (const std::string missing = MissingXToolsOrScheduler(); !missing.empty()) {
            GTEST_SKIP() << missing;
        }
        // Both the chown below and setpriv's change of user need root.
        if (::geteuid() != 0) {
            GTEST_SKIP() << "the test runs sway as the user nobody, which takes root";
        }
        namespace fs = std::filesystem;
        // nobody reads the configuration and owns the compositor's runtime folder.
        fs::permissions(folder_.path(), fs::perms::owner_all | fs::perms::group_read |
                                            fs::perms::group_exec | fs::perms::others_read |
                                            fs::perms::others_exec);
        const fs::path runtime = folder_.path() / "sway-runtime";
        fs::create_directories(runtime);
        ASSERT_EQ(runCommand({"chown", "nobody:nogroup", runtime.string()}).exitStatus, 0);
        // With mode 0700 nobody alone has access, as is required of an XDG_RUNTIME_DIR; the test
        // can still list the folder because it runs as root.
        fs::permissions(runtime, fs::perms::owner_all);
        runtime_ = runtime.string();

        folder_.write("waybar.json",
                      "{\"layer\": \"top\", \"position\": \"top\", \"height\": " +
                          std::to_string(kBarHeight) +
                          ", \"modules-right\": [\"tray\"], \"tray\": {\"icon-size\": 24}}\n");
        folder_.write("waybar.css", "window#waybar { background: #404040; }\n");
        // sway starts waybar itself, so waybar inherits the user, the session bus and the Wayland
        // socket from it.
        folder_.write("sway.conf", "exec /usr/bin/waybar -c " + folder_.file("waybar.json") +
                                       " -s " + folder_.file("waybar.css") + "\n");
        // setpriv replaces itself with sway, so this one process is the compositor.
        // WAYLAND_DISPLAY is removed and the x11 backend named so that sway opens as a window on
        // the private display; pixman draws without a GPU.
        sway_ = std::make_unique<RunningProgram>(
            Launch{"/usr/bin/setpriv",
                   {{"HOME", runtime_},
                    {"XDG_RUNTIME_DIR", runtime_},
                    {"XDG_CONFIG_HOME", std::nullopt},
                    {"DISPLAY", display_.name()},
                    {"WAYLAND_DISPLAY", std::nullopt},
                    {"DBUS_SESSION_BUS_ADDRESS", bus_.address()},
                    {"WLR_BACKENDS", "x11"},
                    {"WLR_RENDERER", "pixman"},
                    {"WLR_LIBINPUT_NO_DEVICES", "1"}},
                   folder_.file("sway.txt"),
                   {"--reuid=nobody", "--regid=nogroup", "--clear-groups", "--", "/usr/bin/sway",
                    "-c", folder_.file("sway.conf")}});
        // waybar can register only once sway runs and has started it, so after this wait the
        // sockets exist and the scan below needs no wait of its own.
        ASSERT_TRUE(waitUntil([&] { return testsupport::HostRegistered(bus_.address()); },
                              "waybar's tray registered as a StatusNotifier host",
                              std::chrono::seconds(20)))
            << ReadFile(folder_.file("sway.txt"));
        for (const auto& entry : fs::directory_iterator(runtime)) {
            const std::string name = entry.path().filename().string();
            // The socket has a lock file beside it: of wayland-1 and wayland-1.lock only the first
            // is taken.
            if (name.starts_with("wayland-") && !name.ends_with(".lock")) {
                wayland_ = entry.path().string();
            } else if (name.starts_with("sway-ipc.")) {
                ipc_ = entry.path().string();
            }
        }
        ASSERT_FALSE(wayland_.empty() || ipc_.empty()) << ReadFile(folder_.file("sway.txt"));
        // The X helpers run in the test's own process, so its DISPLAY must name the private
        // display too; sway got the same name through its Launch.
        screen_.set("DISPLAY", display_.name());
    }

    void startProgram() {
        program_ = StartCupsProgramCopy(folder_, bus_.address(), Screen::Wayland, wayland_);
    }

    // The windows that sway shows for the program: their names, from its tree.
    std::vector<std::string> programViews() const {
        const std::string tree = runCommand({"swaymsg", "-s", ipc_, "-t", "get_tree", "-r"}).output;
        // No brace may stand between name and pid, which keeps both in the same JSON object. The
        // closing \b stops pid 123 from matching 1234. A view whose name is null is not listed.
        const std::regex view(
            "\"name\": \"([^\"]*)\"[^{}]*\"pid\": " + std::to_string(program_->pid()) + "\\b");
        std::vector<std::string> names;
        for (auto it = std::sregex_iterator(tree.begin(), tree.end(), view);
             it != std::sregex_iterator(); ++it) {
            names.push_back((*it)[1]);
        }
        return names;
    }

    std::string output() const { return ReadFile(folder_.file("output.txt")); }

    // Members are destroyed in reverse order, so the program ends before sway, and sway before the
    // bus, the display and the folder that they use. Keep the order when adding one.
    TempFolder folder_;
    testsupport::PrivateDisplay display_;
    std::string runtime_;
    testsupport::OpenBus bus_{"session"};
    std::unique_ptr<RunningProgram> sway_;
    std::string wayland_;
    std::string ipc_;
    testsupport::ScopedEnvironment screen_;
    std::unique_ptr<RunningProgram> program_;
};

TEST_F(VantrelOnSway, WaybarDrawsTheMenuAtTheIconAChoiceThereSetsTheDefaultAndNoWindowIsEmpty) {
    const std::string home = folder_.file("home");
    const auto choice = testsupport::PrinterToChoose(home);
    ASSERT_TRUE(choice) << "the scheduler has no printer for this test to choose";

    startProgram();
    ASSERT_TRUE(
        waitUntil([&] { return !testsupport::ItemsOf(bus_.address(), program_->pid()).empty(); },
                  "the program's item in waybar's tray"))
        << output();
    // The item can be registered before the splash is mapped, so the names are compared only after
    // a first view appears.
    ASSERT_TRUE(waitUntil([&] { return !programViews().empty(); }, "the splash shown"));
    EXPECT_EQ(programViews(), std::vector<std::string>{"Form1"})
        << "the splash is the About window alone";

    // The strip across the top of the screen where waybar stands; limiting the search to it keeps
    // yellow elsewhere from being taken for the icon.
    const Rect bar{0, 0, screenRect().width, kBarHeight};
    const auto spot =
        waitForYellowSpot("vantrel-sway-icon", bar, "the program's icon in waybar's tray");
    ASSERT_TRUE(spot);
    const auto [x, y] = *spot;
    moveMouse(x, y);
    clickMouse(1);
    // The menu's lines of text below the icon: the fixed items, then the printers.
    std::vector<Band> lines;
    // Each try takes a new screenshot and replaces lines, so after success they hold the complete
    // menu. A menu still being drawn has too few lines and is tried again.
    ASSERT_TRUE(waitUntil(
        [&] {
            // A strip 140 wide and 300 high, ending 10 pixels left of the icon: with the icon at x
            // = 1000 it covers 850 to 990, and y from 30 to 330.
            lines =
                darkBands(takeScreenshot("vantrel-sway-menu"), Rect{x - 150, kBarHeight, 140, 300});
            return lines.size() >= kItemsBeforePrinters + choice->printers.size();
        },
        "waybar's menu drawn"));
    // The pick counts from the first printer, so pick 0 is the line right after the fixed items. x
    // - 100 lies within the strip where the lines were found.
    chooseInGtkMenu(x - 100, lines[kItemsBeforePrinters + choice->pick].middle());
    EXPECT_TRUE(waitUntil([&] { return testsupport::LpstatDefault(home) == choice->name(); },
                          "lpstat -d naming " + choice->name()))
        << output();
    // waybar sends no "opened": the program builds the menu afresh for the choice.
    EXPECT_NE(output().find("menu shown\n"), std::string::npos) << output();
    // A menu opened by the program would be a further view with its pid and make this list longer.
    EXPECT_EQ(programViews(), std::vector<std::string>{"Form1"})
        << "the program showed no menu of its own";
}

}  // namespace
}  // namespace vantrel_test
