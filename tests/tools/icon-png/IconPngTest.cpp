/*
 * Checks the icon tool from the inside out: the scaling, the PNG writer, then the finished command
 * run through the shell. Files are read back with libpng into the same pixel words that the
 * scaling works on, so pictures can be compared as plain vectors. The command's test takes
 * ScaledImage as its measure, which is why the scaling is first checked against values worked out
 * by hand.
 */
#include <png.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "PngFile.h"
#include "ScaledImage.h"
#include "resources/Resources.h"
#include "testsupport/TempFolder.h"

namespace icon_png {
namespace {

using testsupport::TempFolder;

// Pixels are words of alpha, red, green and blue from the top byte down, with the colour not
// multiplied by the alpha.
constexpr std::uint32_t kRed = 0xFFFF0000;
constexpr std::uint32_t kBlue = 0xFF0000FF;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kClear = 0x00000000;

desktop::Image Picture(int width, int height, std::vector<std::uint32_t> pixels) {
    return desktop::Image{"", width, height, std::move(pixels)};
}

// Throws when libpng cannot read the file, so a missing or broken picture fails the test with
// libpng's own message.
desktop::Image ReadPng(const std::string& path) {
    png_image description{};
    description.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&description, path.c_str()) == 0) {
        throw std::runtime_error("cannot read " + path + ": " + description.message);
    }
    // Beginning the read fills in the file's own format. Replacing it makes libpng convert to four
    // bytes a pixel, and it has to happen before the size is computed, since PNG_IMAGE_SIZE
    // depends on the format.
    description.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> bytes(PNG_IMAGE_SIZE(description));
    if (png_image_finish_read(&description, nullptr, bytes.data(), 0, nullptr) == 0) {
        throw std::runtime_error("cannot read " + path + ": " + description.message);
    }
    desktop::Image image =
        Picture(static_cast<int>(description.width), static_cast<int>(description.height), {});
    for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4) {
        // The bytes come as red, green, blue, alpha: 10 20 30 FE becomes 0xFE102030. They are
        // widened before the shift because an alpha of 0x80 or more, shifted by 24 as an int,
        // would run into the sign bit.
        image.pixels.push_back(std::uint32_t{bytes[at + 3]} << 24 | std::uint32_t{bytes[at]} << 16 |
                               std::uint32_t{bytes[at + 1]} << 8 | bytes[at + 2]);
    }
    return image;
}

// The shell splits the arguments, so a caller can add a redirection, but a path must hold no
// spaces or other characters special to the shell. The result is -1 when there is no normal exit
// to report.
int RunIconPng(const std::string& arguments) {
    const int status = std::system((std::string(ICON_PNG) + " " + arguments).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ScaledImage, AtItsOwnSizeThePictureStaysAsItIs) {
    const desktop::Image icon = resources::mainIcon(resources::IconColours::Sixteen);
    const desktop::Image same = ScaledImage(icon, icon.width, icon.height);
    EXPECT_EQ(same.width, icon.width);
    EXPECT_EQ(same.height, icon.height);
    EXPECT_EQ(same.pixels, icon.pixels);
}

TEST(ScaledImage, EachPixelAveragesTheAreaItCovers) {
    // In the first case the alpha is 2 * 255 / 4 = 127.5, rounded to 0x80. Red and blue share the
    // opaque half equally, so each is 127.5 as well. In the second, white keeps its full FF
    // because the clear black has no weight in the colour; a plain average would turn it grey.
    const struct {
        const char* what;
        desktop::Image source;
        int width;
        int height;
        std::vector<std::uint32_t> expected;
    } cases[] = {
        // Half of the area is opaque: half the alpha, and the colour of the opaque half alone.
        {"red, blue and two clear to one",
         Picture(2, 2, {kRed, kClear, kClear, kBlue}),
         1,
         1,
         {0x80800080}},
        {"white beside clear black", Picture(2, 1, {kWhite, kClear}), 1, 1, {0x80FFFFFF}},
        {"one pixel to three by two",
         Picture(1, 1, {kBlue}),
         3,
         2,
         {kBlue, kBlue, kBlue, kBlue, kBlue, kBlue}},
        // The middle one of three covers half of each source pixel.
        {"red and blue to three", Picture(2, 1, {kRed, kBlue}), 3, 1, {kRed, 0xFF800080, kBlue}},
        {"clear stays clear", Picture(2, 2, {kClear, kClear, kClear, kClear}), 3, 3,
         std::vector<std::uint32_t>(9, kClear)},
    };
    for (const auto& [what, source, width, height, expected] : cases) {
        const desktop::Image scaled = ScaledImage(source, width, height);
        EXPECT_EQ(scaled.width, width) << what;
        EXPECT_EQ(scaled.height, height) << what;
        EXPECT_EQ(scaled.pixels, expected) << what;
    }
}

TEST(ScaledImage, RefusesASizeWithoutPixels) {
    const desktop::Image one = Picture(1, 1, {kRed});
    EXPECT_THROW(ScaledImage(one, 0, 1), std::invalid_argument);
    EXPECT_THROW(ScaledImage(one, 1, -1), std::invalid_argument);
    // A source without pixels is refused too, even when the size asked for is valid.
    EXPECT_THROW(ScaledImage(Picture(0, 0, {}), 1, 1), std::invalid_argument);
}

TEST(WritePng, ThePictureReadsBackByteForByte) {
    const TempFolder folder;
    const desktop::Image picture =
        Picture(3, 2, {kRed, 0x80FFFFFF, kClear, 0x01020304, kBlue, 0xFE102030});
    WritePng(picture, folder.file("picture.png"));
    const desktop::Image back = ReadPng(folder.file("picture.png"));
    EXPECT_EQ(back.width, 3);
    EXPECT_EQ(back.height, 2);
    EXPECT_EQ(back.pixels, picture.pixels);
    EXPECT_THROW(WritePng(picture, folder.file("no/such/folder/picture.png")), std::runtime_error);
}

TEST(IconPng, WritesTheProgramsIconAtTheSizeAsked) {
    const TempFolder folder;
    const desktop::Image icon = resources::mainIcon(resources::IconColours::Sixteen);
    // 32 is the icon's own size, so the file must hold its pixels unscaled.
    ASSERT_EQ(RunIconPng("32 " + folder.file("32.png")), 0);
    EXPECT_EQ(ReadPng(folder.file("32.png")).pixels, icon.pixels);

    // 32 / 22 is about 1.45, so the pixels of the small picture cover fractions of source pixels.
    ASSERT_EQ(RunIconPng("22 " + folder.file("22.png")), 0);
    const desktop::Image small = ReadPng(folder.file("22.png"));
    EXPECT_EQ(small.width, 22);
    EXPECT_EQ(small.pixels, ScaledImage(icon, 22, 22).pixels);
}

TEST(IconPng, WrongArgumentsEndWithTwo) {
    const TempFolder folder;
    // No arguments, one too few, sizes just outside 1 to 1024, a number with a letter behind it,
    // and one argument too many.
    for (const std::string arguments :
         {"", "32", "0 x.png", "1025 x.png", "3x x.png", "32 a.png b.png"}) {
        EXPECT_EQ(RunIconPng(arguments + " 2>/dev/null"), 2) << arguments;
    }
    // The arguments are right here and only the writing fails, which has a status of its own.
    EXPECT_EQ(RunIconPng("16 " + folder.file("no/such/folder/icon.png") + " 2>/dev/null"), 1);
}

}  // namespace
}  // namespace icon_png
