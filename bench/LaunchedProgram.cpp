/*
 * Sets up a program in a folder of its own, starts it there and reads its resident memory from
 * /proc. The constructor writes the copy and its files before the start, so the program finds them
 * from its first moment. Each memory query reads the status text anew and picks out fields by
 * name.
 */
#include "LaunchedProgram.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace bench {
namespace {

long fieldKiB(const std::string& status, const std::string& name) {
    // The newline and colon make the name match a whole field at the start of a line. For VmRSS
    // the number is sought 5 + 2 characters on; atol skips the blanks and stops at the unit. A
    // missing field gives 0.
    const auto at = status.find("\n" + name + ":");
    return at == std::string::npos ? 0 : std::atol(status.c_str() + at + name.size() + 2);
}

}  // namespace

LaunchedProgram::LaunchedProgram(
    const std::string& executable, const std::string& folder,
    const std::map<std::string, std::string>& files,
    const std::map<std::string, std::optional<std::string>>& environment) {
    const std::filesystem::path bin = std::filesystem::path(folder) / "bin";
    std::filesystem::create_directories(bin);
    const std::filesystem::path copy = bin / std::filesystem::path(executable).filename();
    std::filesystem::copy_file(executable, copy, std::filesystem::copy_options::overwrite_existing);
    for (const auto& [name, content] : files) {
        std::ofstream(bin / name, std::ios::binary) << content;
    }
    // Taken after the copying, so that only the start itself counts.
    startedAt_ = std::chrono::steady_clock::now();
    program_ = std::make_unique<testsupport::RunningProgram>(testsupport::Launch{
        copy.string(), environment, (std::filesystem::path(folder) / "output.txt").string()});
}

ResidentMemory LaunchedProgram::resident() const {
    std::ifstream file("/proc/" + std::to_string(pid()) + "/status");
    std::stringstream text;
    text << file.rdbuf();
    // The added newline lets fieldKiB match the first line as well.
    const std::string status = "\n" + text.str();
    return {fieldKiB(status, "VmRSS"), fieldKiB(status, "RssAnon"), fieldKiB(status, "RssFile")};
}

}  // namespace bench
