#pragma once

// One suite of tests for every desktop back end: what Desktop.h promises, seen as a user of
// the program would see it. Each test runs once per driver in BackEnds.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "HeadlessDriver.h"
#include "QtDriver.h"

namespace desktop::contract {

template <Driver BackEnd>
class DesktopContract : public ::testing::Test {
protected:
    void SetUp() override { driver.setUp(); }

    Desktop& desktop() { return driver.desktop(); }

    BackEnd driver;
};

using BackEnds = ::testing::Types<HeadlessDriver, QtDriver>;
TYPED_TEST_SUITE(DesktopContract, BackEnds);

// A picture of one colour.
inline Image solidPicture(std::string name, std::uint32_t colour) {
    return Image{std::move(name), 22, 22, std::vector<std::uint32_t>(22 * 22, colour)};
}

}  // namespace desktop::contract
