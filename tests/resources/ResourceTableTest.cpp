/*
 * Installs the program's resources into the emulated Windows and loads them back by name,
 * comparing the pixels or size with what the resource functions give.
 */
#include <gtest/gtest.h>

#include "resources/Resources.h"
#include "win16/Resources.h"
#include "win16/Testing.h"

namespace {

// The installed resources outlast a single test, so they are reset before installing and again
// afterwards, leaving nothing for the next test.
class ResourceTableTest : public testing::Test {
protected:
    void SetUp() override {
        win16::testing::Reset();
        resources::installResources();
    }
    void TearDown() override { win16::testing::Reset(); }
};

TEST_F(ResourceTableTest, HoldsTheProgramIconWithItsTwoImages) {
    const win16::HICON icon = win16::LoadIcon(win16::ProgramInstance(), "MainIcon");
    ASSERT_NE(icon, 0);
    const auto& images = win16::IconImages(icon);
    ASSERT_EQ(images.size(), 2u);
    // The order is part of the check: the two-colour image comes first, the sixteen-colour one
    // second.
    EXPECT_EQ(images[0].pixels, resources::mainIcon(resources::IconColours::Two).pixels);
    EXPECT_EQ(images[1].pixels, resources::mainIcon(resources::IconColours::Sixteen).pixels);
}

TEST_F(ResourceTableTest, HoldsADateIconForEveryDayUnderTheNameTheTimerAsksFor) {
    for (int day = 1; day <= 31; ++day) {
        SCOPED_TRACE(day);
        // The day is written without a leading zero, so the 1st is "Day1"; "Day01" must find
        // nothing and give handle 0.
        const std::string name = "Day" + std::to_string(day);
        const win16::HICON icon = win16::LoadIcon(win16::ProgramInstance(), name.c_str());
        ASSERT_NE(icon, 0);
        EXPECT_EQ(win16::IconPicture(icon).pixels, resources::dayIcon(day).pixels);
    }
    EXPECT_EQ(win16::LoadIcon(win16::ProgramInstance(), "Day32"), 0);
    EXPECT_EQ(win16::LoadIcon(win16::ProgramInstance(), "Day01"), 0);
}

// The logo is fetched through the icon call too, although at 93 by 64 it has no usual icon size.
TEST_F(ResourceTableTest, HoldsTheLogoForTheAboutWindow) {
    const win16::HICON logo = win16::LoadIcon(win16::ProgramInstance(), "LOGO");
    ASSERT_NE(logo, 0);
    EXPECT_EQ(win16::IconPicture(logo).width, 93);
    EXPECT_EQ(win16::IconPicture(logo).height, 64);
}

}  // namespace
