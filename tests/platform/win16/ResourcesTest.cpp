/*
 * Checks how icon resources are registered, found by name and turned into pictures. The fixture
 * installs a small table before each test; LoadIcon turns a name into a handle, and the other icon
 * calls read back through that handle. The table outlives a single call, so it is reset on both
 * sides of every test.
 */
#include <gtest/gtest.h>

#include "win16/Resources.h"
#include "win16/Testing.h"

namespace {

using namespace win16;

desktop::Image image(const std::string& name, std::uint32_t colour) {
    return desktop::Image{name, 1, 1, {colour}};
}

class Resources16 : public ::testing::Test {
protected:
    void SetUp() override {
        win16::testing::Reset();
        // The images carry no name of their own, so the name IconPicture reports must come from
        // the resource's entry.
        InstallResources({{"MAINICON", {image("", 0xFF000000), image("", 0xFF0000FF)}},
                          {"DAY1", {image("", 0xFF00FF00)}}});
    }
    void TearDown() override { win16::testing::Reset(); }
};

TEST_F(Resources16, LoadIconFindsNamesWithoutRegardToCase) {
    const HICON main = LoadIcon(ProgramInstance(), "MainIcon");
    ASSERT_NE(main, 0);
    EXPECT_EQ(LoadIcon(ProgramInstance(), "MAINICON"), main) << "one handle per resource";
    EXPECT_EQ(IconName(main), "MAINICON");
    EXPECT_EQ(IconImages(main).size(), 2u);
    const desktop::Image picture = IconPicture(main);
    EXPECT_EQ(picture.name, "MAINICON");
    // Both images are 1 by 1, so size cannot decide: the second, 0xFF0000FF, is expected over
    // 0xFF000000.
    EXPECT_EQ(picture.pixels, std::vector<std::uint32_t>{0xFF0000FF}) << "the richest image";

    const HICON day = LoadIcon(ProgramInstance(), "day1");
    EXPECT_NE(day, 0);
    EXPECT_NE(day, main);
    EXPECT_EQ(LoadIcon(ProgramInstance(), "DAY32"), 0);
    EXPECT_EQ(LoadIcon(ProgramInstance(), "MA\xC9NICON"), 0) << "only a to z are folded";
    EXPECT_EQ(LoadIcon(0, "MAINICON"), 0);
    EXPECT_FALSE(DestroyIcon(main)) << "resource icons are shared";
}

TEST_F(Resources16, AResourceMadeOnDemandIsMadeOnceWhenFirstLoaded) {
    int made = 0;
    const auto make = [&made] {
        ++made;
        return std::vector{image("", 0xFF00FF00)};
    };
    InstallResources({{"DAY2", {}, make},
                      {"DAY3", {}, make},
                      {"DAY4", {}, [] { return std::vector<desktop::Image>{}; }}});
    EXPECT_EQ(made, 0) << "nothing is made before it is loaded";
    const HICON day = LoadIcon(ProgramInstance(), "DAY2");
    ASSERT_NE(day, 0);
    EXPECT_EQ(LoadIcon(ProgramInstance(), "day2"), day);
    // DAY3 shares the counter, so 1 shows that the second load reused the first result and that
    // DAY3 stayed unmade.
    EXPECT_EQ(made, 1);
    EXPECT_EQ(IconPicture(day).pixels, std::vector<std::uint32_t>{0xFF00FF00});
    EXPECT_EQ(LoadIcon(ProgramInstance(), "DAY4"), 0) << "a resource that makes no image";
}

TEST_F(Resources16, IconsMadeFromImagesKeepTheImagesName) {
    const HICON made = CreateIconFromImage(image("DAY7", 0xFF123456));
    ASSERT_NE(made, 0);
    EXPECT_EQ(IconName(made), "DAY7");
    EXPECT_EQ(IconPicture(made).pixels, std::vector<std::uint32_t>{0xFF123456});
    EXPECT_TRUE(DestroyIcon(made));
    // A destroyed handle may still be asked about: it answers with nothing rather than failing.
    EXPECT_TRUE(IconImages(made).empty());
    EXPECT_TRUE(IconPicture(made).empty());
    EXPECT_EQ(CreateIconFromImage(desktop::Image{}), 0);
}

}  // namespace
