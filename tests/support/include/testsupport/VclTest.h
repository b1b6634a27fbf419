#pragma once

// Every test starts on a fresh fake desktop with the 16-bit side and the application back
// at their state at start.

#include <gtest/gtest.h>

#include <memory>

#include "desktop/Desktop.h"
#include "testsupport/FakeDesktop.h"
#include "vcl/Application.h"
#include "vcl/System.h"
#include "vcl/Testing.h"
#include "win16/Testing.h"

namespace testsupport {

class VclTest : public ::testing::Test {
protected:
    void SetUp() override {
        win16::testing::Reset();
        auto fake = std::make_unique<FakeDesktop>();
        desktop_ = fake.get();
        desktop::install(std::move(fake));
        vcl::testing::ResetApplication();
        vcl::ExitProc = nullptr;
    }

    void TearDown() override {
        EXPECT_TRUE(desktop_->trays.empty()) << "the library itself puts no icon into the tray";
        vcl::testing::ResetApplication();
        vcl::ExitProc = nullptr;
        desktop::uninstall();
        win16::testing::Reset();
    }

    FakeDesktop& screen() { return *desktop_; }

private:
    FakeDesktop* desktop_ = nullptr;
};

}  // namespace testsupport
