/*
 * Draws the printer icon in two versions of 32 by 32 pixels and picks one by the number of colours
 * asked for. Both are text drawings, each with its own palette, turned into images by pixmapImage,
 * which throws on a key the palette lacks. The two drawings share their shape, so a change to the
 * printer has to be made in both.
 */
#include "resources/Resources.h"

#include <string>

#include "Pixmap.h"

namespace resources {
namespace {

using namespace colour;

// A yellow printer with a sheet of paper in it, a printed sheet in its output tray and a green
// ready light.
constexpr PaletteEntry kColourPalette[] = {
    {'.', kTransparent}, {'#', kBlack},  {'y', kYellow}, {'o', kOlive},
    {'w', kWhite},       {'s', kSilver}, {'g', kGrey},   {'l', kLime},
};

// Each source line holds two rows, the left one above the right one, so 16 lines make 32 rows.
// Counted from zero, the green light is the 'll' in row 18, columns 23 and 24. '.' is transparent,
// which lets the background show around the printer.
constexpr std::string_view kColourRows[] = {
    "................................", "................................",
    "................................", "..........############..........",
    "..........#wwwwwwwwww#s.........", "..........#wggggggggw#s.........",
    "..........#wwwwwwwwww#s.........", "..........#wgggggwwww#s.........",
    "..........#wwwwwwwwww#s.........", "..........#wggggggggw#s.........",
    "..........#wwwwwwwwww#s.........", "......####################......",
    ".....#yyyy##############yy#.....", "....#yyyyyyyyyyyyyyyyyyyyyy#....",
    "...#yyyyyyyyyyyyyyyyyyyyyyyy#...", "..##########################o#..",
    "..#yyyyyyyyyyyyyyyyyyyyyyyy#oo#.", "..#yyyyyyyyyyyyyyyyyyyyyyyy#oo#.",
    "..#yyyyyyyyyyyyyyyyyyyyllyy#oo#.", "..#yyyyyyyyyyyyyyyyyyyyyyyy#oo#.",
    "..#yy####################yy#oo#.", "..#yy#wwwwwwwwwwwwwwwwww#yy#oo#.",
    "..#yy#wggggggggggggggggw#yy#oo#.", "..#yyy#wwwwwwwwwwwwwwww#yyy#oo#.",
    "..#yyyy#wgggggggggggww#yyyy#o#..", "..#yyyyy#wwwwwwwwwwww#yyyyy##...",
    "..##########################....", "...#oooooooooooooooooooooo#.....",
    "...########################.....", "................................",
    "................................", "................................",
};

// The same printer for a two-colour display: the yellow body turns white, shading and text
// lines black.
constexpr PaletteEntry kMonochromePalette[] = {
    {'.', kTransparent},
    {'#', kBlack},
    {'w', kWhite},
};

// Rows correspond one to one with the coloured drawing: 'y' became 'w', and 'g', 'o' and 'l'
// became '#', so wgggggwwww in row 7 reads w#####wwww here. The silver edge beside the paper is
// left transparent.
constexpr std::string_view kMonochromeRows[] = {
    "................................", "................................",
    "................................", "..........############..........",
    "..........#wwwwwwwwww#..........", "..........#w########w#..........",
    "..........#wwwwwwwwww#..........", "..........#w#####wwww#..........",
    "..........#wwwwwwwwww#..........", "..........#w########w#..........",
    "..........#wwwwwwwwww#..........", "......####################......",
    ".....#wwww##############ww#.....", "....#wwwwwwwwwwwwwwwwwwwwww#....",
    "...#wwwwwwwwwwwwwwwwwwwwwwww#...", "..############################..",
    "..#wwwwwwwwwwwwwwwwwwwwwwww####.", "..#wwwwwwwwwwwwwwwwwwwwwwww####.",
    "..#wwwwwwwwwwwwwwwwwwww##ww####.", "..#wwwwwwwwwwwwwwwwwwwwwwww####.",
    "..#ww####################ww####.", "..#ww#wwwwwwwwwwwwwwwwww#ww####.",
    "..#ww#w################w#ww####.", "..#www#wwwwwwwwwwwwwwww#www####.",
    "..#wwww#w###########ww#wwww###..", "..#wwwww#wwwwwwwwwwww#wwwww##...",
    "..##########################....", "...########################.....",
    "...########################.....", "................................",
    "................................", "................................",
};

}  // namespace

desktop::Image mainIcon(IconColours colours) {
    if (colours == IconColours::Two) {
        return pixmapImage(std::string(kMainIconName), kMonochromePalette, kMonochromeRows);
    }
    // Any value but Two ends here; both versions carry the same name, since they go into one
    // resource.
    return pixmapImage(std::string(kMainIconName), kColourPalette, kColourRows);
}

}  // namespace resources
