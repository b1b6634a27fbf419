#include "ProgramCopy.h"

#include <filesystem>

namespace vantrel_test {

std::string CopyProgramInto(const testsupport::TempFolder& folder, std::string_view settings) {
    for (const char* name : {"bin", "home", "windows"}) {
        std::filesystem::create_directories(folder.path() / name);
    }
    const std::string executable = folder.file("bin/vantrel");
    std::filesystem::copy_file(VANTREL_EXE, executable);
    folder.write("bin/vantrel.INI", std::string(settings));
    return executable;
}

void MakeOwnFolder(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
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

}  // namespace vantrel_test
