/*
 * Draws a calendar page for a day of the month. A character pixmap supplies the empty page, and
 * the day's digits are then painted over it twice, first as a grey shadow and then in red.
 * Positions are worked out on a 16 x 16 grid without clipping, so the digit sizes, the top row and
 * the shadow's offset have to fit the page together.
 */
#include <array>
#include <stdexcept>
#include <string>

#include "Pixmap.h"
#include "resources/Resources.h"

namespace resources {
namespace {

using namespace colour;

constexpr int kSide = 16;
constexpr int kDigitWidth = 4;
constexpr int kDigitHeight = 7;
constexpr int kDigitTop = 6;

// Each digit four pixels wide and seven high, one string per row.
constexpr std::array<std::array<std::string_view, kDigitHeight>, 10> kDigits = {{
    {".##.", "#..#", "#..#", "#..#", "#..#", "#..#", ".##."},
    {"..#.", ".##.", "..#.", "..#.", "..#.", "..#.", ".###"},
    {".##.", "#..#", "...#", "..#.", ".#..", "#...", "####"},
    {"###.", "...#", "...#", ".##.", "...#", "...#", "###."},
    {"#..#", "#..#", "#..#", "####", "...#", "...#", "...#"},
    {"####", "#...", "###.", "...#", "...#", "#..#", ".##."},
    {".##.", "#...", "#...", "###.", "#..#", "#..#", ".##."},
    {"####", "...#", "..#.", "..#.", ".#..", ".#..", ".#.."},
    {".##.", "#..#", "#..#", ".##.", "#..#", "#..#", ".##."},
    {".##.", "#..#", "#..#", ".###", "...#", "...#", ".##."},
}};

// The page: white inside a black frame, hung from two blue rings that stand over its top edge.
constexpr std::string_view kPage[kSide] = {
    "....bb....bb....", "...b..b..b..b...", ".##b##b##b##b##.", ".#wwbbwwwwbbww#.",
    ".#wwwwwwwwwwww#.", ".#wwwwwwwwwwww#.", ".#wwwwwwwwwwww#.", ".#wwwwwwwwwwww#.",
    ".#wwwwwwwwwwww#.", ".#wwwwwwwwwwww#.", ".#wwwwwwwwwwww#.", ".#wwwwwwwwwwww#.",
    ".#wwwwwwwwwwww#.", ".#wwwwwwwwwwww#.", ".#wwwwwwwwwwww#.", ".##############.",
};

// Sets the pixels marked '#' and leaves the others, so the page shows through. number must consist
// of decimal digits, since each character indexes kDigits directly.
void drawNumber(desktop::Image& image, const std::string& number, int dx, int dy,
                std::uint32_t colour) {
    // Digits are one column apart, with no gap after the last: two take 2 * 5 - 1 = 9 columns,
    // starting at 8 - 5 = 3; one takes 4, starting at 6.
    const int width = static_cast<int>(number.size()) * (kDigitWidth + 1) - 1;
    const int left = kSide / 2 - (width + 1) / 2;
    for (std::size_t place = 0; place < number.size(); ++place) {
        const auto& digit = kDigits[static_cast<std::size_t>(number[place] - '0')];
        for (int row = 0; row < kDigitHeight; ++row) {
            for (int column = 0; column < kDigitWidth; ++column) {
                if (digit[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] != '#') {
                    continue;
                }
                const int x = left + static_cast<int>(place) * (kDigitWidth + 1) + column + dx;
                const int y = kDigitTop + row + dy;
                // Pixels are stored row by row. With two digits and the shadow's offset of 1, x
                // reaches 12 and y reaches 13, still inside the black frame.
                image.pixels[static_cast<std::size_t>(y * kSide + x)] = colour;
            }
        }
    }
}

}  // namespace

desktop::Image dayIcon(int day) {
    if (day < 1 || day > 31) {
        throw std::out_of_range("there is no date icon for day " + std::to_string(day));
    }
    // Covers the four characters that kPage uses.
    constexpr PaletteEntry palette[] = {
        {'.', kTransparent}, {'#', kBlack}, {'b', kBlue}, {'w', kWhite}};
    desktop::Image image = pixmapImage("DAY" + std::to_string(day), palette, kPage);
    const std::string number = std::to_string(day);
    // The shadow goes first, one pixel right and down, so that the red digits cover it where the
    // two overlap.
    drawNumber(image, number, 1, 1, kGrey);
    drawNumber(image, number, 0, 0, kRed);
    return image;
}

}  // namespace resources
