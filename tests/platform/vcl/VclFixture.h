#pragma once

// Every test starts on a fresh fake desktop with the 16-bit side and the application back
// at their state at start.

#include <gtest/gtest.h>

#include <memory>

#include "FakeDesktop.h"
#include "desktop/Desktop.h"
#include "vcl/Application.h"
#include "vcl/System.h"
#include "win16/Testing.h"

namespace vcl::test {

class VclTest : public ::testing::Test {
protected:
    void SetUp() override {
        win16::testing::Reset();
        auto fake = std::make_unique<FakeDesktop>();
        desktop_ = fake.get();
        desktop::install(std::move(fake));
        Application.Reset();
        ExitProc = nullptr;
    }

    void TearDown() override {
        Application.Reset();
        ExitProc = nullptr;
        desktop::uninstall();
        win16::testing::Reset();
    }

    FakeDesktop& screen() { return *desktop_; }

private:
    FakeDesktop* desktop_ = nullptr;
};

}  // namespace vcl::test
