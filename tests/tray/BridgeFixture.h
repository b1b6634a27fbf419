#pragma once

// A fresh 16-bit side, 32-bit side and bridge for every test, with a 32-bit library of the
// tests whose routines record what they receive.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <ostream>
#include <string>

#include "desktop/Desktop.h"
#include "desktop/headless/HeadlessDesktop.h"
#include "tray/Bridge32.h"
#include "tray/Bridge32Testing.h"
#include "vcl/System.h"
#include "win16/Testing.h"
#include "win32/Testing.h"

namespace tray::testing {

inline constexpr const char* kTestLibrary = "bridgetest";

// Names the cases of a table after their `what`.
struct NamedByWhat {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return info.param.what;
    }
};

// Shows a case of a table by its `what` when a test of it fails.
template <class Case>
requires requires(const Case& c) {
    std::string(c.what);
}
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.what;
}

class BridgeFixture : public ::testing::Test {
protected:
    void SetUp() override {
        win16::testing::Reset();
        win32::testing::Reset();
        ResetBridge();
        vcl::ExitProc = nullptr;
        RegisterTestLibrary({});
    }

    void TearDown() override {
        vcl::ExitProc = nullptr;
        ResetBridge();
        if (desktop::installed()) {
            desktop::uninstall();
        }
    }

    // Routines under their exported names, each recording its name and arguments; "Record"
    // answers 0x1234 and is always there.
    static void RegisterTestLibrary(std::map<std::string, win32::Routine32> routines,
                                    const std::string& name = kTestLibrary) {
        routines.emplace("Record", win32::testing::RecordingRoutine("Record", 0x1234));
        win32::testing::RegisterLibrary(name, std::move(routines));
    }

    static win32::Routine32 Recording(const std::string& name, win32::DWORD result = 0) {
        return win32::testing::RecordingRoutine(name, result);
    }

    // A headless desktop whose script answers the modal questions.
    desktop::headless::HeadlessDesktop& InstallDesktop(const std::string& script) {
        auto owned = std::make_unique<desktop::headless::HeadlessDesktop>(script);
        desktop::headless::HeadlessDesktop& headless = *owned;
        desktop::install(std::move(owned));
        return headless;
    }

    static int Thunks(win16::testing::Thunk thunk) { return win16::testing::ThunkCalls(thunk); }
};

}  // namespace tray::testing
