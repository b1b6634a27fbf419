/*
 * Prepares a folder in which a copy of the program can run apart from the user's own files, and
 * starts it there on a chosen screen. The environment is built first, then the display variables
 * are set in it, then the copy and its settings are written, and only then is the program
 * launched. The paths in the environment and the folders made for the copy must agree: home,
 * windows and program-runtime. The caller's folder has to outlive the running program.
 */
#include "ProgramCopy.h"

#include <cstdlib>
#include <filesystem>

namespace vantrel_test {

std::string CopyProgramInto(const testsupport::TempFolder& folder, std::string_view settings) {
    for (const char* name : {"bin", "home", "windows"}) {
        std::filesystem::create_directories(folder.path() / name);
    }
    const std::string executable = folder.file("bin/vantrel");
    // Without an overwrite option copy_file throws if the target exists, so a folder takes one
    // copy only.
    std::filesystem::copy_file(VANTREL_EXE, executable);
    folder.write("bin/vantrel.INI", std::string(settings));
    return executable;
}

void MakeOwnFolder(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    // This replaces the mode rather than adding to it, so a folder that already existed also ends
    // up as 0700.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
}

std::map<std::string, std::optional<std::string>> CupsProgramEnvironment(
    const testsupport::TempFolder& folder, const std::string& bus) {
    MakeOwnFolder(folder.path() / "program-runtime");
    return {{"HOME", folder.file("home")},
            {"XDG_RUNTIME_DIR", folder.file("program-runtime")},
            {"XDG_CONFIG_HOME", std::nullopt},
            {"DBUS_SESSION_BUS_ADDRESS", bus},
            {"VANTREL_WINDIR", folder.file("windows")},
            {"VANTREL_PRINTERS", "cups"},
            {"VANTREL_TRACE", "1"},
            {"LPDEST", std::nullopt},
            {"PRINTER", std::nullopt}};
}

std::string MissingXToolsOrScheduler() {
    // Only presence counts: a variable set to an empty value passes.
    if (!std::getenv("VANTREL_DISPLAY_READY") || !std::getenv("VANTREL_TEST_CUPS")) {
        return "no X tools or no private CUPS scheduler: VANTREL_DISPLAY_READY or "
               "VANTREL_TEST_CUPS is not set (scripts/test starts them)";
    }
    return "";
}

std::unique_ptr<testsupport::RunningProgram> StartCupsProgramCopy(
    const testsupport::TempFolder& folder, const std::string& bus, Screen screen,
    const std::string& name) {
    auto environment = CupsProgramEnvironment(folder, bus);
    const bool x11 = screen == Screen::X11;
    // Exactly one display variable is set and the other removed. With X11 and ":5", DISPLAY is
    // ":5", WAYLAND_DISPLAY is unset and Qt is told to use xcb.
    environment["DISPLAY"] = x11 ? std::optional(name) : std::nullopt;
    environment["WAYLAND_DISPLAY"] = x11 ? std::nullopt : std::optional(name);
    environment["QT_QPA_PLATFORM"] = x11 ? "xcb" : "wayland";
    const std::string executable = CopyProgramInto(folder, kStillSettings);
    return std::make_unique<testsupport::RunningProgram>(
        testsupport::Launch{executable, environment, folder.file("output.txt")});
}

}  // namespace vantrel_test
