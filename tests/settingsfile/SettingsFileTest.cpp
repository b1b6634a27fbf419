/*
 * Sets the executable's name and checks the settings path derived from it.
 */
#include "settingsfile/SettingsFile.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "vcl/Application.h"

namespace {

TEST(SettingsFile, IsTheExecutablesPathWithItsExtensionReplaced) {
    // Only the last dot of the file name counts: "vantrel.tar.gz" loses just ".gz", while the dot
    // in the folder "v.1" is left alone and ".INI" is appended.
    struct {
        const char* exe;
        const char* settings;
    } const cases[] = {{"/opt/vantrel/VANTREL.EXE", "/opt/vantrel/VANTREL.INI"},
                       {"/opt/vantrel/vantrel", "/opt/vantrel/vantrel.INI"},
                       {"/opt/v.1/vantrel", "/opt/v.1/vantrel.INI"},
                       {"/opt/v/vantrel.tar.gz", "/opt/v/vantrel.tar.INI"},
                       {"/opt/vantrel/vantrel", "/opt/vantrel/vantrel.INI"}};
    for (const auto& c : cases) {
        vcl::Application.SetExeName(c.exe);
        EXPECT_EQ(settingsfile::Path(), c.settings);
    }
    // A bare name must come back as a full path in the current folder.
    vcl::Application.SetExeName("vantrel");
    EXPECT_EQ(settingsfile::Path(), (std::filesystem::current_path() / "vantrel.INI").string())
        << "a name without a folder is the working folder's, never the Windows folder's";
}

}  // namespace
