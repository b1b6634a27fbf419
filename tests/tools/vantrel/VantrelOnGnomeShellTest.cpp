// The program under GNOME Shell with its AppIndicator extension, the desktop most people run:
// a headless shell on a virtual monitor, with a session bus and an empty system bus of its
// own. The extension keeps the item, draws the program's menu at the icon, and a printer
// chosen there becomes the default. Seen through the shell's own Eval (its unsafe mode).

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

constexpr const char* kShell = "/usr/bin/gnome-shell";
constexpr const char* kExtension =
    "/usr/share/gnome-shell/extensions/ubuntu-appindicators@ubuntu.com/metadata.json";

class VantrelOnGnomeShell : public testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(kShell) || !std::filesystem::exists(kExtension)) {
            GTEST_SKIP() << "gnome-shell or its AppIndicator extension is not installed "
                            "(scripts/install-deps installs them)";
        }
        MakeOwnFolder(folder_.path() / "runtime");
        // The shell reads its settings from a key file rather than from dconf.
        folder_.write(
            "home/.config/glib-2.0/settings/keyfile",
            "[org/gnome/shell]\nenabled-extensions=['ubuntu-appindicators@ubuntu.com']\n");
        environment_ = {{"HOME", folder_.file("home")},
                        {"XDG_RUNTIME_DIR", folder_.file("runtime")},
                        {"XDG_CONFIG_HOME", std::nullopt},
                        {"GSETTINGS_BACKEND", "keyfile"},
                        {"DBUS_SESSION_BUS_ADDRESS", session_.address()},
                        {"DBUS_SYSTEM_BUS_ADDRESS", systemBus_.address()},
                        {"DISPLAY", std::nullopt},
                        {"WAYLAND_DISPLAY", std::nullopt}};
        shell_ = std::make_unique<RunningProgram>(
            Launch{kShell,
                   environment_,
                   folder_.file("shell.txt"),
                   {"--headless", "--wayland", "--no-x11", "--virtual-monitor", "1280x800",
                    "--unsafe-mode", "--wayland-display=vantrel-gnome"}});
        ASSERT_TRUE(waitUntil([&] { return session_.hostRegistered(); },
                              "the extension's StatusNotifier host", std::chrono::seconds(30)))
            << ReadFile(folder_.file("shell.txt"));
    }

    void startProgram() {
        executable_ = CopyProgramInto(folder_, kStillSettings);
        folder_.write("windows/win.ini",
                      "[windows]\r\ndevice=Plotter,HPGL,LPT1:\r\n\r\n[Devices]\r\nPlotter=HPGL,"
                      "LPT1:\r\nLaser=PCL,LPT2:\r\n");
        auto environment = environment_;
        for (const auto& [name, value] :
             std::map<std::string, std::string>{{"QT_QPA_PLATFORM", "wayland"},
                                                {"WAYLAND_DISPLAY", "vantrel-gnome"},
                                                {"VANTREL_WINDIR", folder_.file("windows")},
                                                {"VANTREL_PRINTERS", "file"},
                                                {"VANTREL_TRACE", "1"}}) {
            environment[name] = value;
        }
        program_ = std::make_unique<RunningProgram>(
            Launch{executable_, environment, folder_.file("output.txt")});
    }

    // What a script run inside the shell gives back, as the text it made; std::nullopt when
    // it raised an error.
    std::optional<std::string> eval(const std::string& script) const {
        const auto result = runCommand({"gdbus", "call", "--address", session_.address(), "--dest",
                                        "org.gnome.Shell", "--object-path", "/org/gnome/Shell",
                                        "--method", "org.gnome.Shell.Eval", script});
        // gdbus prints it as (true, '"TEXT"')
        const std::string& out = result.output;
        const auto begin = out.find("(true, '\"");
        const auto end = out.rfind("\"')");
        if (result.exitStatus != 0 || begin == std::string::npos || end == std::string::npos ||
            end < begin + 9) {
            return std::nullopt;
        }
        return out.substr(begin + 9, end - begin - 9);
    }

    // The extension's indicator of the program, in the shell's script.
    std::string indicator() const {
        return "Main.panel.statusArea[Object.keys(Main.panel.statusArea).find(k => "
               "k.includes('-" +
               std::to_string(program_->pid()) + "-'))]";
    }

    // The items of the extension's menu: "Close | Shift Icon | - | ... | Plotter [x] | ...".
    std::string menuItems() const {
        return eval("const PopupMenu = imports.ui.popupMenu; " + indicator() +
                    ".menu._getMenuItems().map(i => i instanceof "
                    "PopupMenu.PopupSeparatorMenuItem ? '-' : i.label.text + (i._ornament === "
                    "PopupMenu.Ornament.CHECK ? ' [x]' : '')).join(' | ')")
            .value_or("");
    }

    std::string output() const { return ReadFile(folder_.file("output.txt")); }

    TempFolder folder_;
    // The shell needs a system bus; an empty one does.
    testsupport::OpenBus systemBus_{"system"};
    PrivateBus session_;
    std::map<std::string, std::optional<std::string>> environment_;
    std::unique_ptr<RunningProgram> shell_;
    std::string executable_;
    std::unique_ptr<RunningProgram> program_;
};

TEST_F(VantrelOnGnomeShell, TheExtensionKeepsTheIconAndDrawsTheMenuAtItWhereAChoiceSetsTheDefault) {
    startProgram();
    const std::string before =
        "Close | Shift Icon | - | About | - | Fix HPGL | - | Plotter [x] | "
        "Laser | ";
    ASSERT_TRUE(waitUntil([&] { return menuItems() == before; },
                          "the program's menu in the extension's indicator"))
        << menuItems() << "\n"
        << output() << ReadFile(folder_.file("shell.txt"));
    EXPECT_EQ(ReadFile(folder_.file("shell.txt")).find("was not found"), std::string::npos);

    ASSERT_EQ(eval(indicator() + ".menu.open(); 'open'"), "open");
    ASSERT_TRUE(waitUntil([&] { return output().find("menu shown\n") != std::string::npos; },
                          "the program's menu handed to the extension"))
        << output();
    // The menu hangs below the icon in the top bar, across its middle, once the shell has laid
    // it out (until then its place is not a number).
    const auto placement = [&] {
        return eval("const [ix, iy] = " + indicator() +
                    ".get_transformed_position(); const [iw, ih] = " + indicator() +
                    ".get_transformed_size(); const [mx, my] = " + indicator() +
                    ".menu.box.get_transformed_position(); const [mw] = " + indicator() +
                    ".menu.box.get_transformed_size(); `${mx <= ix + iw / 2 && ix + iw "
                    "/ 2 < mx + mw} ${my - (iy + ih)}`");
    };
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto now = placement();
            return now && now->find("NaN") == std::string::npos;
        },
        "the menu laid out"))
        << placement().value_or("no answer");
    const auto placed = placement();
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->substr(0, 5), "true ") << *placed;
    EXPECT_LE(std::abs(std::stoi(placed->substr(5))), 16) << *placed;

    ASSERT_EQ(eval("const Clutter = imports.gi.Clutter; " + indicator() +
                   ".menu._getMenuItems()[8].activate(Clutter.Event.new(Clutter.EventType."
                   "BUTTON_RELEASE)); 'chosen'"),
              "chosen");
    EXPECT_TRUE(waitUntil(
        [&] {
            return ReadFile(folder_.file("windows/win.ini")).find("device=Laser,PCL,LPT2:") !=
                   std::string::npos;
        },
        "Laser made the default"))
        << output();
    EXPECT_TRUE(waitUntil(
        [&] {
            return menuItems() ==
                   "Close | Shift Icon | - | About | - | Fix HPGL | - | Plotter | Laser [x] | ";
        },
        "Laser checked in the extension's menu"))
        << menuItems();
}

}  // namespace
}  // namespace vantrel_test
