#pragma once

// A fresh platform and bridge for every test, a headless desktop whose transcript shows the
// shell's requests, and an owner for the components under test.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/Desktop.h"
#include "desktop/headless/HeadlessDesktop.h"
#include "tray/Bridge32Testing.h"
#include "tray/TrayIcon.h"
#include "vcl/Component.h"
#include "vcl/System.h"
#include "win16/Testing.h"
#include "win16/Windows.h"
#include "win32/Testing.h"

namespace tray::testing {

class TrayIconFixture : public ::testing::Test {
protected:
    void SetUp() override {
        win16::testing::Reset();
        win32::testing::Reset();
        ResetBridge();
        owner_ = std::make_unique<vcl::TComponent>(nullptr);
        owner_->RegisterField("TrayIcon1", field_);
    }

    void TearDown() override {
        owner_.reset();
        if (desktop::installed()) {
            desktop::uninstall();
        }
        ResetBridge();
        vcl::ExitProc = nullptr;
    }

    // The desktop's pump delivers the shell's posted messages, as the application's would.
    desktop::headless::HeadlessDesktop& InstallDesktop(const std::string& script = "") {
        auto owned = std::make_unique<desktop::headless::HeadlessDesktop>(script);
        desktop::headless::HeadlessDesktop& headless = *owned;
        desktop::install(std::move(owned));
        headless.setWakeHandler([] { win16::DispatchPendingMessages(); });
        headless_ = &headless;
        return headless;
    }

    // A component owned by the test's owner and bound to its field TrayIcon1.
    TTrayIcon& MakeTrayIcon() {
        auto* icon = new TTrayIcon(owner_.get());
        icon->SetName("TrayIcon1");
        return *icon;
    }

    // The shell's requests as the transcript shows them.
    std::vector<std::string> TrayRequests() const {
        std::vector<std::string> requests;
        std::istringstream lines(headless_->transcript());
        for (std::string line; std::getline(lines, line);) {
            if (line.starts_with("tray ")) {
                requests.push_back(line);
            }
        }
        return requests;
    }

    static std::string Request(const std::string& verb, const TTrayIcon& icon, int flags,
                               const std::string& picture, const std::string& tip) {
        return "tray " + verb + " hwnd=" + std::to_string(icon.Window()) +
               " id=0 flags=" + std::to_string(flags) + " icon=" + picture + " tip=\"" + tip +
               "\" -> 1";
    }

    std::unique_ptr<vcl::TComponent> owner_;
    TTrayIcon* field_ = nullptr;
    desktop::headless::HeadlessDesktop* headless_ = nullptr;
};

}  // namespace tray::testing
