// The program under XFCE's panel, whose Status Tray is a StatusNotifier host and an XEmbed
// tray in one: the panel on an Xvfb of the test's own with a session bus of its own, a panel
// of a Status Tray alone written for the test, and the settings daemon it reads that from.
// A real click on the icon opens the panel's drawing of the program's menu at the icon, the
// default checked, and a printer chosen there becomes the default.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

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

constexpr int kPanelHeight = 30;
constexpr const char* kPanel = "/usr/bin/xfce4-panel";
// The bus starts nothing on demand, so the test starts the settings daemon itself, from
// where its package says it is.
constexpr const char* kSettingsService = "/usr/share/dbus-1/services/org.xfce.Xfconf.service";

// A panel along the top, its Status Tray at the right end as in XFCE's own default panel.
constexpr const char* kPanelSettings = R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="30"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
        <value type="int" value="2"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="separator">
      <property name="expand" type="bool" value="true"/>
      <property name="style" type="uint" value="0"/>
    </property>
    <property name="plugin-2" type="string" value="systray"/>
  </property>
</channel>
)";

// The program that the service file's Exec line names; empty without one.
std::string serviceProgram(const std::string& serviceFile) {
    std::istringstream lines(ReadFile(serviceFile));
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("Exec=")) {
            return line.substr(5);
        }
    }
    return "";
}

// The light box that holds the point, on a dark screen: a menu on the root window of a bare
// X server. std::nullopt when the point is dark.
std::optional<Rect> lightBoxAt(const Screenshot& screen, int x, int y) {
    const auto light = [&](int column, int row) {
        return column >= 0 && row >= 0 && column < screen.width() && row < screen.height() &&
               !screen.at(column, row).dark();
    };
    if (!light(x, y)) {
        return std::nullopt;
    }
    int left = x;
    while (light(left - 1, y)) {
        --left;
    }
    int right = x + 1;
    while (light(right, y)) {
        ++right;
    }
    int bottom = y + 1;
    while (light(left, bottom)) {
        ++bottom;
    }
    return Rect{left, y, right - left, bottom - y};
}

// The first column of `area` with a dark pixel in the rows of `line`: where its text, or a
// check mark before it, begins.
int leftmostDark(const Screenshot& screen, const Rect& area, const Band& line) {
    for (int x = area.x; x < area.right(); ++x) {
        if (screen.count({x, line.top, 1, line.bottom - line.top + 1}, &Pixel::dark) > 0) {
            return x;
        }
    }
    return area.right();
}

class VantrelOnXfce : public testing::Test {
protected:
    void SetUp() override {
        const std::string settingsDaemon = std::filesystem::exists(kSettingsService)
                                               ? serviceProgram(kSettingsService)
                                               : std::string();
        if (!std::filesystem::exists(kPanel) || settingsDaemon.empty()) {
            GTEST_SKIP() << "xfce4-panel or xfconf is not installed (scripts/install-deps "
                            "installs them)";
        }
        if (const std::string missing = MissingXToolsOrScheduler(); !missing.empty()) {
            GTEST_SKIP() << missing;
        }
        folder_.write("panel-home/.config/xfce4/xfconf/xfce-perchannel-xml/xfce4-panel.xml",
                      kPanelSettings);
        MakeOwnFolder(folder_.path() / "panel-runtime");
        const std::map<std::string, std::optional<std::string>> environment{
            {"HOME", folder_.file("panel-home")},
            {"XDG_RUNTIME_DIR", folder_.file("panel-runtime")},
            {"XDG_CONFIG_HOME", std::nullopt},
            {"XDG_CACHE_HOME", std::nullopt},
            {"XDG_DATA_HOME", std::nullopt},
            {"DISPLAY", display_.name()},
            {"WAYLAND_DISPLAY", std::nullopt},
            {"DBUS_SESSION_BUS_ADDRESS", bus_.address()},
            {"NO_AT_BRIDGE", "1"}};
        settings_ = std::make_unique<RunningProgram>(
            Launch{settingsDaemon, environment, folder_.file("xfconfd.txt")});
        ASSERT_TRUE(
            waitUntil([&] { return hasOwner("org.xfce.Xfconf"); }, "xfconfd on the session bus"))
            << ReadFile(folder_.file("xfconfd.txt"));
        // No window manager runs, and none is needed for a panel.
        panel_ = std::make_unique<RunningProgram>(
            Launch{kPanel, environment, folder_.file("panel.txt"), {"--disable-wm-check"}});
        ASSERT_TRUE(waitUntil([&] { return testsupport::HostRegistered(bus_.address()); },
                              "the Status Tray registered as a StatusNotifier host"))
            << ReadFile(folder_.file("panel.txt"));
        screen_.set("DISPLAY", display_.name());
    }

    bool hasOwner(const std::string& name) const {
        return runCommand({"gdbus", "call", "--address", bus_.address(), "--dest",
                           "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus",
                           "--method", "org.freedesktop.DBus.NameHasOwner", name})
                   .output.find("true") != std::string::npos;
    }

    void startProgram() {
        program_ = StartCupsProgramCopy(folder_, bus_.address(), Screen::X11, display_.name());
    }

    std::string output() const { return ReadFile(folder_.file("output.txt")); }

    TempFolder folder_;
    testsupport::PrivateDisplay display_;
    // Not a PrivateBus: a bus that starts services on demand would start them with this
    // process's home rather than the panel's.
    testsupport::OpenBus bus_{"session"};
    std::unique_ptr<RunningProgram> settings_;
    std::unique_ptr<RunningProgram> panel_;
    testsupport::ScopedEnvironment screen_;
    std::unique_ptr<RunningProgram> program_;
};

TEST_F(VantrelOnXfce, TheStatusTrayDrawsTheMenuAtTheIconWithTheDefaultCheckedAndAChoiceSetsIt) {
    const std::string home = folder_.file("home");
    const std::vector<std::string> printers = testsupport::Lpstat(home, "-e");
    ASSERT_GE(printers.size(), 2U) << "the scheduler has too few printers for this test";
    // What `lpoptions -d` leaves for a user, set before the program starts.
    folder_.write("home/.cups/lpoptions", "Default " + printers[0] + "\n");
    ASSERT_EQ(testsupport::LpstatDefault(home), printers[0]);
    const auto choice = testsupport::PrinterToChoose(home);
    ASSERT_TRUE(choice) << "the scheduler has no printer for this test to choose";

    startProgram();
    ASSERT_TRUE(
        waitUntil([&] { return !testsupport::ItemsOf(bus_.address(), program_->pid()).empty(); },
                  "the program's item in the Status Tray"))
        << output();

    const Rect panel{0, 0, screenRect().width, kPanelHeight};
    const auto spot =
        waitForYellowSpot("vantrel-xfce-icon", panel, "the program's icon in the Status Tray");
    ASSERT_TRUE(spot);
    const auto [x, y] = *spot;
    moveMouse(x, y);
    clickMouse(1);
    // The menu hangs from the panel below the icon.
    const std::size_t wanted = kItemsBeforePrinters + choice->printers.size();
    std::optional<Screenshot> shown;
    std::optional<Rect> menu;
    std::vector<Band> lines;
    ASSERT_TRUE(waitUntil(
        [&] {
            shown = takeScreenshot("vantrel-xfce-menu");
            menu = lightBoxAt(*shown, x, kPanelHeight + 1);
            lines = menu ? darkBands(*shown, *menu) : std::vector<Band>{};
            return lines.size() >= wanted;
        },
        "the Status Tray's menu drawn below the icon"))
        << lines.size() << " lines";
    EXPECT_LE(menu->x, x);
    EXPECT_LT(x, menu->right());
    // Labels line up; a check mark stands before its label.
    std::vector<int> starts;
    for (std::size_t i = kItemsBeforePrinters; i < wanted; ++i) {
        starts.push_back(leftmostDark(*shown, *menu, lines[i]));
    }
    const int labels = *std::max_element(starts.begin(), starts.end());
    std::vector<std::string> checked;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        if (starts[i] < labels - 8) {
            checked.push_back(choice->printers[i]);
        }
    }
    EXPECT_EQ(checked, std::vector<std::string>{printers[0]}) << "the checked printers";

    chooseInGtkMenu(menu->centreX(), lines[kItemsBeforePrinters + choice->pick].middle());
    EXPECT_TRUE(waitUntil([&] { return testsupport::LpstatDefault(home) == choice->name(); },
                          "lpstat -d naming " + choice->name()))
        << output();
    EXPECT_NE(output().find("menu shown\n"), std::string::npos) << output();
}

}  // namespace
}  // namespace vantrel_test
