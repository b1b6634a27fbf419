// The program on the test display with its icon as a StatusNotifierItem: on the session bus
// that scripts/lib/display.sh gives a StatusNotifier host, and on buses of the test's own
// whose host starts late or restarts. Seen from outside through the watcher's list of items,
// the item's own properties and methods, and the X tools.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Commands.h"
#include "ProgramCopy.h"
#include "XScreen.h"
#include "testsupport/Lpstat.h"
#include "testsupport/PrivateServices.h"
#include "testsupport/RunningProgram.h"
#include "testsupport/TempFolder.h"

namespace vantrel_test {
namespace {

using desktop::qt::testing::runCommand;
using testsupport::Launch;
using testsupport::PrivateBus;
using testsupport::ReadFile;
using testsupport::RegisteredItems;
using testsupport::RunningProgram;
using testsupport::TempFolder;

// The date icon re-adds the icon one second after the start.
constexpr const char* kSettings =
    "[Time]\r\nSplashTime=10\r\nCheckTime=100\r\nShiftTime=600\r\n\r\n[Options]\r\nDateIcon=1\r\n";
// For a test that keeps using one item's name: with the date icon the item would be replaced while
// the test still calls the old one.
constexpr const char* kSettingsWithoutDateIcon =
    "[Time]\r\nSplashTime=10\r\nCheckTime=100\r\nShiftTime=600\r\n\r\n[Options]\r\nDateIcon=0\r\n";

// Makes one D-Bus call and returns the reply as the text gdbus prints. A failed call gives an
// empty string, in which the callers' searches find nothing, so the failure shows in their own
// checks.
std::string gdbus(const std::string& bus, const std::vector<std::string>& call) {
    std::vector<std::string> command{"gdbus", "call", "--address", bus};
    command.insert(command.end(), call.begin(), call.end());
    const auto result = runCommand(command);
    return result.exitStatus == 0 ? result.output : "";
}

// The value comes back in gdbus's notation for a variant, quotes included, so callers search for
// 'Vantrel' with its quotes instead of comparing the whole reply.
std::string property(const std::string& bus, const std::string& item, const std::string& name) {
    return gdbus(bus, {"--dest", item, "--object-path", "/StatusNotifierItem", "--method",
                       "org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierItem", name});
}

// Tells only whether the item answered without an error; what the method opened has to be looked
// for on the screen.
bool call(const std::string& bus, const std::string& item, const std::string& method, int x,
          int y) {
    return runCommand({"gdbus", "call", "--address", bus, "--dest", item, "--object-path",
                       "/StatusNotifierItem", "--method", "org.kde.StatusNotifierItem." + method,
                       std::to_string(x), std::to_string(y)})
               .exitStatus == 0;
}

// A call to the item's menu object, as a host makes it; std::nullopt for an error reply.
std::optional<std::string> menuCall(const std::string& bus, const std::string& item,
                                    const std::string& method,
                                    const std::vector<std::string>& arguments) {
    std::vector<std::string> command{
        "gdbus", "call",          "--address", bus,        "--dest",
        item,    "--object-path", "/MenuBar",  "--method", "com.canonical.dbusmenu." + method,
        "--"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const auto result = runCommand(command);
    if (result.exitStatus != 0) {
        return std::nullopt;
    }
    return result.output;
}

// One child of the root in a layout as gdbus prints it: <(8, {'label': <'Plotter'>}, @av [])>.
struct LayoutChild {
    int id = 0;
    std::string properties;
};

std::vector<LayoutChild> childrenOf(const std::string& layout) {
    static const std::regex child(R"(<\((\d+), \{([^}]*)\}, @av \[\]\)>)");
    std::vector<LayoutChild> children;
    for (auto it = std::sregex_iterator(layout.begin(), layout.end(), child);
         it != std::sregex_iterator(); ++it) {
        children.push_back({std::stoi((*it)[1]), (*it)[2]});
    }
    return children;
}

class VantrelOnStatusNotifier : public testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY") || !std::getenv("VANTREL_DISPLAY_READY") ||
            !std::getenv("VANTREL_TEST_SNI_BUS")) {
            GTEST_SKIP() << "no test display with a StatusNotifier host: DISPLAY, "
                            "VANTREL_DISPLAY_READY or VANTREL_TEST_SNI_BUS is not set "
                            "(scripts/test starts them)";
        }
        executable_ = CopyProgramInto(folder_, kSettings);
        // Two printers for the tests that start the program with "file", with Plotter as the
        // default.
        folder_.write("windows/win.ini",
                      "[windows]\r\ndevice=Plotter,HPGL,LPT1:\r\n\r\n[Devices]\r\nPlotter=HPGL,"
                      "LPT1:\r\nLaser=PCL,LPT2:\r\n");
    }

    // The printers come from WIN.INI's [Devices], or from CUPS.
    void start(const std::string& bus, const std::string& printers = "file") {
        // Kept because items() must ask the same bus that the program is given as its session bus.
        bus_ = bus;
        program_ =
            std::make_unique<RunningProgram>(Launch{executable_,
                                                    {{"HOME", folder_.file("home")},
                                                     {"VANTREL_WINDIR", folder_.file("windows")},
                                                     {"VANTREL_PRINTERS", printers},
                                                     {"VANTREL_TRACE", "1"},
                                                     {"LPDEST", std::nullopt},
                                                     {"PRINTER", std::nullopt},
                                                     {"DBUS_SESSION_BUS_ADDRESS", bus}},
                                                    folder_.file("output.txt")});
    }

    // Another start of the program on the same bus, while the first runs: its exit status,
    // with what it said in second.txt.
    std::optional<int> startAgain() {
        RunningProgram second(Launch{executable_,
                                     {{"VANTREL_WINDIR", folder_.file("windows")},
                                      {"VANTREL_PRINTERS", "file"},
                                      {"DBUS_SESSION_BUS_ADDRESS", bus_}},
                                     folder_.file("second.txt")});
        return second.waitForExit(std::chrono::seconds(10));
    }

    std::string output() const { return ReadFile(folder_.file("output.txt")); }
    std::vector<std::string> items() const { return testsupport::ItemsOf(bus_, program_->pid()); }

    // The one item of the program, once the watcher lists it.
    std::string waitForItem() {
        // Waiting for exactly one item, not at least one, also covers a re-add, during which the
        // list may briefly hold none or two.
        waitUntil([&] { return items().size() == 1; }, "the program's item registered",
                  std::chrono::seconds(10));
        // The list is read again because the wait may have run out. The empty case returns an
        // empty name, as front() on an empty vector is undefined.
        const auto listed = items();
        EXPECT_EQ(listed.size(), 1u) << output();
        return listed.empty() ? "" : listed.front();
    }

    static bool isMenu(const XWindow& w) {
        return w.viewable && !w.embedded && w.name != "Form1" && w.frame.width > 1 &&
               w.types.find("_NET_WM_WINDOW_TYPE_TOOLTIP") == std::string::npos;
    }

    std::optional<XWindow> waitForMenu() {
        return waitForWindow(program_->pid(), isMenu, "the tray menu");
    }

    // Looks once and does not wait, so tests that expect a change call it inside waitUntil.
    bool embeddedInXEmbedTray() const {
        const auto windows = windowsOf(program_->pid());
        return std::any_of(windows.begin(), windows.end(),
                           [](const XWindow& w) { return w.embedded; });
    }

    // Members are destroyed in reverse order, so the program object goes before the folder that
    // holds its executable, settings and output.
    TempFolder folder_;
    std::string executable_;
    std::string bus_;
    std::unique_ptr<RunningProgram> program_;
};

TEST_F(VantrelOnStatusNotifier, ItsItemIsRegisteredOnceAsVantrelThroughTheIconsReAdds) {
    start(std::getenv("VANTREL_TEST_SNI_BUS"));
    // This name has to be read before the date icon replaces the first one, about a second after
    // the start; otherwise both names would be the same.
    const std::string first = waitForItem();
    waitUntil([&] { return output().find("icon=DAY") != std::string::npos; },
              "the date icon added again in place of the program's icon");
    // The trace line can come before the watcher's list has settled, so the item is waited for
    // anew.
    const std::string readded = waitForItem();
    EXPECT_NE(readded, first) << "a re-added icon is a new item";
    // Counts the items of the whole bus, not just this program's, so an item of any other program
    // there would fail the test.
    EXPECT_EQ(RegisteredItems(bus_).size(), 1u) << "the old item left the watcher's list";
    EXPECT_NE(property(bus_, readded, "Title").find("'Vantrel'"), std::string::npos);
    EXPECT_NE(property(bus_, readded, "Id").find("'org.vantrel.Vantrel'"), std::string::npos);
    EXPECT_NE(property(bus_, readded, "ToolTip").find("Change printer"), std::string::npos);
    EXPECT_FALSE(embeddedInXEmbedTray()) << "the icon is shown by the StatusNotifier host alone";
}

TEST_F(VantrelOnStatusNotifier, ActivateAndContextMenuOpenTheMenuAtTheCursorAndCloseEndsIt) {
    // Without the date icon's re-add, the item that answers is the one first registered.
    folder_.write("bin/vantrel.INI", kSettingsWithoutDateIcon);
    start(std::getenv("VANTREL_TEST_SNI_BUS"));
    const std::string item = waitForItem();
    // The pointer is put at a different place for each method, while the call itself passes 1, 1.
    // A menu whose right edge is at 600 and top at 300 therefore follows the pointer and not the
    // arguments.
    const struct {
        const char* method;
        int x;
        int y;
    } requests[] = {{"Activate", 600, 300}, {"ContextMenu", 500, 420}};
    for (const auto& request : requests) {
        moveMouse(request.x, request.y);
        ASSERT_TRUE(call(bus_, item, request.method, 1, 1)) << request.method;
        const auto menu = waitForMenu();
        ASSERT_TRUE(menu) << request.method;
        takeScreenshot(std::string("vantrel-sni-menu-") + request.method);
        EXPECT_EQ(menu->frame.right(), request.x) << request.method;
        EXPECT_EQ(menu->frame.y, request.y) << request.method;
        pressKeys({"Escape"});
        // The next request must not start earlier, or waitForMenu could return this menu, which is
        // still at the old place.
        waitUntil([&] { return !isShown(program_->pid(), menu->id); }, "the menu closed");
    }

    // Close is the first item.
    moveMouse(600, 300);
    ASSERT_TRUE(call(bus_, item, "Activate", 1, 1));
    ASSERT_TRUE(waitForMenu());
    // The menu opens with nothing selected, so one Down reaches the first item and Return chooses
    // it.
    pressKeys({"Down", "Return"});
    const auto status = program_->waitForExit(std::chrono::seconds(10));
    ASSERT_TRUE(status) << "the program still runs 10 s after Close";
    EXPECT_EQ(*status, 0) << output();
    EXPECT_TRUE(RegisteredItems(bus_).empty()) << "the item left with the program";
}

// The menu object as a dbusmenu host reads it: the layout of the program's menu, the
// properties of items, the checked printer as a toggle, errors for unknown items, and a new
// layout announced and reported when the menu changed.
TEST_F(VantrelOnStatusNotifier, ItsMenuObjectAnswersTheCallsOfADBusMenuHost) {
    folder_.write("bin/vantrel.INI", kSettingsWithoutDateIcon);
    folder_.write("windows/win.ini",
                  "[windows]\r\ndevice=Plotter,HPGL,LPT1:\r\n\r\n[Devices]\r\nPlotter=HPGL,"
                  "LPT1:\r\nLa_ser=PCL,LPT2:\r\n");
    start(std::getenv("VANTREL_TEST_SNI_BUS"));
    const std::string item = waitForItem();
    EXPECT_NE(property(bus_, item, "Menu").find("objectpath '/MenuBar'"), std::string::npos);
    EXPECT_NE(property(bus_, item, "ItemIsMenu").find("true"), std::string::npos);
    EXPECT_NE(
        gdbus(bus_, {"--dest", item, "--object-path", "/MenuBar", "--method",
                     "org.freedesktop.DBus.Properties.Get", "com.canonical.dbusmenu", "Version"})
            .find("uint32 3"),
        std::string::npos);

    // The item kept its menu from the start for a host that shows it without asking.
    std::vector<LayoutChild> children;
    waitUntil(
        [&] {
            children =
                childrenOf(menuCall(bus_, item, "GetLayout", {"0", "-1", "[]"}).value_or(""));
            return children.size() == 10;
        },
        "the program's menu in the layout");
    ASSERT_EQ(children.size(), 10u);
    const std::vector<std::string> expected{
        "{'label': <'Close'>}",
        "{'label': <'Shift Icon'>}",
        "{'type': <'separator'>}",
        "{'label': <'About'>}",
        "{'type': <'separator'>}",
        "{'label': <'Fix HPGL'>}",
        "{'type': <'separator'>}",
        "{'label': <'Plotter'>, 'toggle-state': <1>, 'toggle-type': <'checkmark'>}",
        "{'label': <'La__ser'>}",
        "{'label': <''>}"};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ("{" + children[i].properties + "}", expected[i]) << "item " << i;
    }
    const std::string plotter = std::to_string(children[7].id);
    const std::string laser = std::to_string(children[8].id);

    const auto root = menuCall(bus_, item, "GetLayout", {"0", "0", "[]"});
    ASSERT_TRUE(root);
    EXPECT_NE(root->find("(0, {'children-display': <'submenu'>}, @av [])"), std::string::npos)
        << *root;
    EXPECT_NE(menuCall(bus_, item, "GetLayout", {plotter, "-1", "['toggle-state']"})
                  .value_or("")
                  .find("(" + plotter + ", {'toggle-state': <1>}, @av [])"),
              std::string::npos);
    EXPECT_EQ(menuCall(bus_, item, "GetGroupProperties",
                       {"[" + plotter + ", " + laser + ", 99999]", "['label']"}),
              "([(" + plotter + ", {'label': <'Plotter'>}), (" + laser +
                  ", {'label': <'La__ser'>})],)\n");
    EXPECT_EQ(menuCall(bus_, item, "GetProperty", {plotter, "toggle-state"}), "(<1>,)\n");
    EXPECT_FALSE(menuCall(bus_, item, "GetProperty", {laser, "toggle-state"}));
    EXPECT_FALSE(menuCall(bus_, item, "GetLayout", {"99999", "-1", "[]"}));
    EXPECT_FALSE(menuCall(bus_, item, "Event", {"99999", "clicked", "<0>", "0"}));
    EXPECT_FALSE(menuCall(bus_, item, "EventGroup", {"[(99999, 'clicked', <0>, 0)]"}));
    EXPECT_EQ(menuCall(bus_, item, "AboutToShowGroup", {"[0, 99999]"}), "(@ai [], [99999])\n");

    // The default changed elsewhere: the host that asks gets the menu built afresh.
    EXPECT_EQ(menuCall(bus_, item, "AboutToShow", {"0"}), "(false,)\n");
    RunningProgram monitor(
        Launch{"/usr/bin/gdbus",
               {},
               folder_.file("monitor.txt"),
               {"monitor", "--address", bus_, "--dest", item, "--object-path", "/MenuBar"}});
    waitUntil([&] { return !ReadFile(folder_.file("monitor.txt")).empty(); },
              "the monitor listening");
    folder_.write("windows/win.ini",
                  "[windows]\r\ndevice=La_ser,PCL,LPT2:\r\n\r\n[Devices]\r\nPlotter=HPGL,"
                  "LPT1:\r\nLa_ser=PCL,LPT2:\r\n");
    EXPECT_EQ(menuCall(bus_, item, "AboutToShow", {"0"}), "(true,)\n");
    EXPECT_TRUE(waitUntil(
        [&] {
            return ReadFile(folder_.file("monitor.txt"))
                       .find("com.canonical.dbusmenu.LayoutUpdated") != std::string::npos;
        },
        "LayoutUpdated"));
    children = childrenOf(menuCall(bus_, item, "GetLayout", {"0", "-1", "[]"}).value_or(""));
    ASSERT_EQ(children.size(), 10u);
    EXPECT_EQ(children[7].properties, "'label': <'Plotter'>");
    EXPECT_EQ(children[8].properties,
              "'label': <'La__ser'>, 'toggle-state': <1>, 'toggle-type': <'checkmark'>");
    EXPECT_EQ(menuCall(bus_, item, "AboutToShow", {"0"}), "(false,)\n");
    EXPECT_EQ(output().find("menu shown"), std::string::npos)
        << "a host that only asks whether the layout is current shows no menu";
}

// A host opens its menu, the program builds it for the host, and the host's click is the
// choice; a menu closed without one changes nothing.
TEST_F(VantrelOnStatusNotifier, AChoiceInTheHostsMenuIsTheProgramsAndAClosedMenuADismissal) {
    folder_.write("bin/vantrel.INI", kSettingsWithoutDateIcon);
    start(std::getenv("VANTREL_TEST_SNI_BUS"));
    const std::string item = waitForItem();
    const auto shownMenus = [&] {
        const std::string text = output();
        std::size_t count = 0;
        for (auto at = text.find("menu shown\n"); at != std::string::npos;
             at = text.find("menu shown\n", at + 1)) {
            ++count;
        }
        return count;
    };
    const std::string win = folder_.file("windows/win.ini");
    const std::string before = ReadFile(win);

    ASSERT_TRUE(menuCall(bus_, item, "Event", {"0", "opened", "<0>", "0"}));
    ASSERT_TRUE(waitUntil([&] { return shownMenus() == 1; }, "the menu handed to the host"))
        << output();
    ASSERT_TRUE(menuCall(bus_, item, "Event", {"0", "closed", "<0>", "0"}));

    ASSERT_TRUE(menuCall(bus_, item, "Event", {"0", "opened", "<0>", "0"}));
    ASSERT_TRUE(waitUntil([&] { return shownMenus() == 2; }, "the menu handed over again"))
        << output();
    EXPECT_EQ(ReadFile(win), before) << "the closed menu chose nothing";
    const auto children =
        childrenOf(menuCall(bus_, item, "GetLayout", {"0", "-1", "[]"}).value_or(""));
    ASSERT_EQ(children.size(), 10u);
    ASSERT_EQ(children[8].properties, "'label': <'Laser'>");
    ASSERT_TRUE(
        menuCall(bus_, item, "Event", {std::to_string(children[8].id), "clicked", "<0>", "0"}));
    ASSERT_TRUE(menuCall(bus_, item, "Event", {"0", "closed", "<0>", "0"}));
    EXPECT_TRUE(
        waitUntil([&] { return ReadFile(win).find("device=Laser,PCL,LPT2:") != std::string::npos; },
                  "Laser made the default"))
        << ReadFile(win);
    // The layout follows the choice without being asked.
    EXPECT_TRUE(waitUntil(
        [&] {
            const auto now =
                childrenOf(menuCall(bus_, item, "GetLayout", {"0", "-1", "[]"}).value_or(""));
            return now.size() == 10 &&
                   now[8].properties.find("toggle-state': <1>") != std::string::npos;
        },
        "Laser checked in the layout"));
    EXPECT_EQ(shownMenus(), 2u) << output();
}

// One program per login: a second start shows the running one's About window and ends.
TEST_F(VantrelOnStatusNotifier, ASecondStartShowsTheFirstsAboutWindowEndsWithZeroAndLeavesOneIcon) {
    folder_.write("bin/vantrel.INI", kSettingsWithoutDateIcon);
    start(std::getenv("VANTREL_TEST_SNI_BUS"));
    waitForItem();
    const auto aboutShown = [&] {
        const auto windows = windowsOf(program_->pid());
        return std::any_of(windows.begin(), windows.end(),
                           [](const XWindow& w) { return w.name == "Form1" && w.viewable; });
    };
    ASSERT_TRUE(waitUntil([&] { return !aboutShown(); }, "the splash gone"));

    const auto status = startAgain();
    ASSERT_TRUE(status) << "the second start still runs after 10 s";
    EXPECT_EQ(*status, 0) << ReadFile(folder_.file("second.txt"));
    EXPECT_TRUE(waitUntil(aboutShown, "the first start's About window shown"));
    EXPECT_EQ(RegisteredItems(bus_).size(), 1u);
    EXPECT_TRUE(program_->running());
}

// A first start that hangs cannot show itself: the second start says so and fails, rather than
// claim that the About window is shown.
TEST_F(VantrelOnStatusNotifier, ASecondStartThatTheFirstDoesNotAnswerSaysSoAndFails) {
    folder_.write("bin/vantrel.INI", kSettingsWithoutDateIcon);
    start(std::getenv("VANTREL_TEST_SNI_BUS"));
    waitForItem();
    ASSERT_EQ(::kill(program_->pid(), SIGSTOP), 0);

    const auto status = startAgain();
    ::kill(program_->pid(), SIGCONT);
    ASSERT_TRUE(status) << "the second start still runs after 10 s";
    const std::string said = ReadFile(folder_.file("second.txt"));
    EXPECT_EQ(*status, 1) << said;
    EXPECT_NE(said.find("did not show its About window: no answer within 2 s"), std::string::npos)
        << said;
    EXPECT_TRUE(program_->running());
}

// The process of the host, found through its own name on the bus
// ("org.kde.StatusNotifierHost-..."; the watcher is a program of its own).
std::optional<pid_t> hostProcess(const std::string& bus) {
    const std::string names =
        gdbus(bus, {"--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus",
                    "--method", "org.freedesktop.DBus.ListNames"});
    const auto start = names.find("'org.kde.StatusNotifierHost-");
    if (start == std::string::npos) {
        ADD_FAILURE() << "no host's name on the bus: " << names;
        return std::nullopt;
    }
    const std::string name = names.substr(start + 1, names.find('\'', start + 1) - start - 1);
    const std::string reply =
        gdbus(bus, {"--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus",
                    "--method", "org.freedesktop.DBus.GetConnectionUnixProcessID", name});
    // gdbus prints it as (uint32 1234,)
    const auto number = reply.find("uint32 ");
    if (number == std::string::npos) {
        ADD_FAILURE() << "the process of " << name << " is unknown: " << reply;
        return std::nullopt;
    }
    return std::stoi(reply.substr(number + 7));
}

// The host draws the program's menu at its icon; the program lists the printers afresh for
// it and takes the choice made there.
TEST_F(VantrelOnStatusNotifier, AClickOnTheHostsIconOpensTheHostsMenuAtItAndAPrinterChosenIsSet) {
    if (!std::getenv("VANTREL_TEST_CUPS")) {
        GTEST_SKIP() << "no private CUPS scheduler: VANTREL_TEST_CUPS is not set";
    }
    const std::string home = folder_.file("home");
    const auto choice = testsupport::PrinterToChoose(home);
    ASSERT_TRUE(choice) << "the scheduler has no printer for this test to choose";

    // The date icon's re-add would take the host's menu away with the old item.
    folder_.write("bin/vantrel.INI", kSettingsWithoutDateIcon);
    start(std::getenv("VANTREL_TEST_SNI_BUS"), "cups");
    waitForItem();
    const auto host = hostProcess(bus_);
    ASSERT_TRUE(host);
    const auto bar = waitForWindow(
        *host, [](const XWindow& w) { return w.viewable && w.frame.width > 10; },
        "the host's window");
    ASSERT_TRUE(bar);
    const auto spot = waitForYellowSpot("vantrel-sni-host-icon", bar->frame,
                                        "the program's icon in the host's window");
    ASSERT_TRUE(spot);
    const auto [x, y] = *spot;
    moveMouse(x, y);
    clickMouse(1);
    const auto menu = waitForWindow(
        *host,
        [&](const XWindow& w) { return w.viewable && w.id != bar->id && w.frame.height > 50; },
        "the host's menu");
    ASSERT_TRUE(menu) << output();
    EXPECT_TRUE(menu->frame.x <= x && x < menu->frame.right())
        << "the menu stands below the icon: " << menu->frame.x << ".." << menu->frame.right();
    EXPECT_LE(std::abs(menu->frame.y - bar->frame.y - bar->frame.height), 8);

    // The menu's lines of text: the fixed items, then the printers.
    std::vector<Band> lines;
    ASSERT_TRUE(waitUntil(
        [&] {
            lines = darkBands(takeScreenshot("vantrel-sni-host-click-menu"), menu->frame);
            return lines.size() >= kItemsBeforePrinters + choice->printers.size();
        },
        "the host's menu drawn"));
    chooseInGtkMenu(menu->frame.centreX(), lines[kItemsBeforePrinters + choice->pick].middle());
    waitUntil([&] { return !isShown(*host, menu->id); }, "the host's menu closed by the click");
    EXPECT_TRUE(waitUntil([&] { return testsupport::LpstatDefault(home) == choice->name(); },
                          "lpstat -d naming " + choice->name()))
        << output();
    // This host sends no "opened": the menu it shows is the one kept, and the program builds
    // it afresh for the choice.
    EXPECT_NE(output().find("menu shown\n"), std::string::npos) << output();
    const auto windows = windowsOf(program_->pid());
    EXPECT_TRUE(std::none_of(windows.begin(), windows.end(), isMenu))
        << "the program showed no menu of its own";
}

TEST_F(VantrelOnStatusNotifier, AHostThatStartsLateOrRestartsEndsWithTheIconRegistered) {
    // This bus has no host until startHost(), unlike the shared one, and the test can stop its
    // host without disturbing other tests.
    PrivateBus session;
    start(session.address());
    const auto started = std::chrono::steady_clock::now();
    waitUntil([&] { return embeddedInXEmbedTray(); }, "the icon in the XEmbed tray meanwhile");
    // The host comes 4 s after the program, as a panel that starts after the programs started
    // at login: the case itself, not a wait for something to happen.
    std::this_thread::sleep_until(started + std::chrono::seconds(4));
    // Both rounds begin in the same state, with no host and the icon in the XEmbed tray, because
    // each ends by stopping the host and waiting for the icon to return there.
    for (const char* moment : {"late", "restarted"}) {
        ASSERT_TRUE(session.startHost())
            << "the host did not register with its watcher: " << session.hostLog();
        // The time is measured for the printed line only; the limit that can fail the test is the
        // ten seconds in waitForItem.
        const auto hostUp = std::chrono::steady_clock::now();
        waitForItem();
        const auto delay = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - hostUp);
        std::cout << "the icon reached the " << moment << " host " << delay.count()
                  << " ms after it registered\n";
        waitUntil([&] { return !embeddedInXEmbedTray(); }, "the XEmbed icon taken out");
        // Checked again after the XEmbed icon has gone, so the move between the trays must leave
        // one item and not a second registration.
        EXPECT_EQ(items().size(), 1u) << moment;
        session.stopHost();
        waitUntil([&] { return embeddedInXEmbedTray(); }, "the icon back in the XEmbed tray");
    }
    EXPECT_TRUE(program_->running());
}

}  // namespace
}  // namespace vantrel_test
