#pragma once

// Each test runs on a headless desktop of its own, with the Windows folder in a temporary
// folder, WIN.INI keeping its printers in the file, and the 16-bit side and the application
// back at their state at start.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "desktop/Desktop.h"
#include "desktop/headless/HeadlessDesktop.h"
#include "printing/SystemPrinters.h"
#include "testsupport/ScopedEnvironment.h"
#include "testsupport/TempFolder.h"
#include "vcl/Application.h"
#include "vcl/System.h"
#include "vcl/Testing.h"
#include "win16/Testing.h"

namespace testsupport {

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        environment_.set("VANTREL_WINDIR", windowsFolder());
        environment_.unset("VANTREL_PRINTERS");
        win16::testing::Reset();
        printing::uninstallSystemPrinters();
        vcl::testing::ResetApplication();
        vcl::ExitProc = nullptr;
    }

    void TearDown() override {
        vcl::testing::ResetApplication();
        vcl::ExitProc = nullptr;
        if (desktop::installed()) {
            desktop::uninstall();
        }
        printing::uninstallSystemPrinters();
        win16::testing::Reset();
    }

    // The script answers the modal questions that the test's actions open.
    desktop::headless::HeadlessDesktop& startDesktop(std::string script,
                                                     desktop::headless::Options options = {}) {
        auto screen =
            std::make_unique<desktop::headless::HeadlessDesktop>(std::move(script), options);
        screen_ = screen.get();
        desktop::install(std::move(screen));
        return *screen_;
    }
    desktop::headless::HeadlessDesktop& screen() { return *screen_; }

    std::string windowsFolder() const { return folder_.file("windows"); }
    std::string winIniPath() const { return folder_.file("windows/win.ini"); }
    void writeWinIni(const std::string& text) const { folder_.write("windows/win.ini", text); }
    std::string winIni() const { return ReadFile(winIniPath()); }

    TempFolder folder_;
    ScopedEnvironment environment_;

private:
    desktop::headless::HeadlessDesktop* screen_ = nullptr;
};

}  // namespace testsupport
