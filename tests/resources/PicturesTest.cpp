/*
 * Checks the program's built-in pictures pixel by pixel. A parameterised test compares name, size
 * and colours of each listed picture with its expected palette; further tests look at what the
 * main icon and the day icons show, and at the errors for a bad day or malformed picture text.
 * Pixels are compared as whole 32-bit colour values, row by row from the top left.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string_view>

#include "Pixmap.h"
#include "resources/Resources.h"

namespace {

using namespace resources::colour;

// Seventeen entries: the sixteen colours and the transparent value, which pictures may use besides
// them.
const std::set<std::uint32_t> kSixteenColours = {
    kTransparent, kBlack, kMaroon, kGreen,  kOlive, kNavy,    kPurple, kTeal, kSilver,
    kGrey,        kRed,   kLime,   kYellow, kBlue,  kFuchsia, kAqua,   kWhite};
const std::set<std::uint32_t> kTwoColours = {kTransparent, kBlack, kWhite};

// The picture is loaded through a function, so it is made while its test runs and not when the
// cases are registered. The palette is only pointed to and must outlive the tests.
struct PictureCase {
    const char* label;
    std::function<desktop::Image()> load;
    std::string_view name;
    int width;
    int height;
    const std::set<std::uint32_t>* allowed;
};

void PrintTo(const PictureCase& c, std::ostream* out) {
    *out << c.label;
}

class PictureTest : public testing::TestWithParam<PictureCase> {};

TEST_P(PictureTest, HasItsSizeAndOnlyItsPaletteColours) {
    const PictureCase& c = GetParam();
    const desktop::Image image = c.load();
    EXPECT_EQ(image.name, c.name);
    // These checks stop the test, since a wrong size makes the colour checks pointless.
    ASSERT_EQ(image.width, c.width);
    ASSERT_EQ(image.height, c.height);
    ASSERT_EQ(image.pixels.size(), static_cast<std::size_t>(c.width * c.height));
    std::set<std::uint32_t> used(image.pixels.begin(), image.pixels.end());
    for (std::uint32_t colour : used) {
        EXPECT_TRUE(c.allowed->contains(colour)) << std::hex << colour;
    }
    // For the two-colour icon this means that transparent, black and white must all occur, as its
    // palette has just those three.
    EXPECT_GE(used.size(), 3u) << "a picture needs more than a background";
}

INSTANTIATE_TEST_SUITE_P(
    Resources, PictureTest,
    testing::Values(
        PictureCase{"MainIconSixteen",
                    [] { return resources::mainIcon(resources::IconColours::Sixteen); }, "MAINICON",
                    32, 32, &kSixteenColours},
        PictureCase{"MainIconTwo", [] { return resources::mainIcon(resources::IconColours::Two); },
                    "MAINICON", 32, 32, &kTwoColours},
        PictureCase{"Logo", [] { return resources::logo(); }, "LOGO", 93, 64, &kSixteenColours},
        PictureCase{"Day1", [] { return resources::dayIcon(1); }, "DAY1", 16, 16, &kSixteenColours},
        PictureCase{"Day31", [] { return resources::dayIcon(31); }, "DAY31", 16, 16,
                    &kSixteenColours}),
    [](const testing::TestParamInfo<PictureCase>& each) { return std::string(each.param.label); });

TEST(MainIcon, IsAYellowPrinterInColour) {
    const desktop::Image image = resources::mainIcon(resources::IconColours::Sixteen);
    std::map<std::uint32_t, int> counts;
    for (std::uint32_t pixel : image.pixels) {
        ++counts[pixel];
    }
    // Transparent pixels are left out, so the share is measured against the drawn shape and not
    // the 1024 pixels of the square.
    const int opaque = 32 * 32 - counts[kTransparent];
    // Multiplying avoids a rounding division: with 800 opaque pixels at least 200 must be yellow.
    EXPECT_GE(counts[kYellow] * 4, opaque) << "the printer's body is yellow";
    EXPECT_GT(counts[kWhite], 0) << "the sheet of paper";
}

TEST(DayIcon, IsAFramedWhitePageWithRingsAndAShadowedRedNumber) {
    // Rows lie one after another, so (1, 15) in a picture 16 wide is element 15 * 16 + 1 = 241.
    auto at = [](const desktop::Image& image, int x, int y) {
        return image.pixels[static_cast<std::size_t>(y * image.width + x)];
    };
    std::set<std::vector<std::uint32_t>> seen;
    for (int day = 1; day <= 31; ++day) {
        SCOPED_TRACE(day);
        const desktop::Image image = resources::dayIcon(day);
        // The probes sit where no day's number may reach: the frame at columns 1 and 14, the rings
        // in row 0, the page at (2, 4) and the transparent corner.
        EXPECT_EQ(at(image, 1, 15), kBlack);
        EXPECT_EQ(at(image, 14, 15), kBlack);
        EXPECT_EQ(at(image, 1, 8), kBlack);
        EXPECT_EQ(at(image, 14, 8), kBlack);
        EXPECT_EQ(at(image, 4, 0), kBlue);
        EXPECT_EQ(at(image, 10, 0), kBlue);
        EXPECT_EQ(at(image, 2, 4), kWhite);
        EXPECT_EQ(at(image, 0, 0), kTransparent);
        const auto red = std::count(image.pixels.begin(), image.pixels.end(), kRed);
        const auto grey = std::count(image.pixels.begin(), image.pixels.end(), kGrey);
        EXPECT_GE(red, 8);
        EXPECT_GE(grey, 2);
        // insert reports false when an equal pixel vector is already in the set, so any two days
        // that look alike fail here.
        EXPECT_TRUE(seen.insert(image.pixels).second) << "two days share one picture";
    }
}

TEST(DayIcon, ExistsOnlyForTheDaysOfAMonth) {
    EXPECT_THROW(resources::dayIcon(0), std::out_of_range);
    EXPECT_THROW(resources::dayIcon(32), std::out_of_range);
}

// Each input has a single defect: the ragged rows use only the known key, and the unknown key
// stands in a lone row, so neither error can hide the other.
TEST(Pixmap, RejectsARaggedRowAndAnUnknownKey) {
    constexpr resources::PaletteEntry palette[] = {{'#', kBlack}};
    constexpr std::string_view ragged[] = {"##", "#"};
    constexpr std::string_view unknown[] = {"#?"};
    EXPECT_THROW(resources::pixmapImage("x", palette, ragged), std::invalid_argument);
    EXPECT_THROW(resources::pixmapImage("x", palette, unknown), std::invalid_argument);
}

}  // namespace
