/*
 * Gives a test its own runnable program, making bin/ first because the copy of the executable and
 * its settings file both go into it.
 */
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

}  // namespace vantrel_test
