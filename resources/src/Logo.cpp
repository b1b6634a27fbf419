/*
 * Draws the 93 by 64 logo from text: each character of kRows is one pixel, kPalette says which
 * colour it stands for, and logo hands both to pixmapImage, which checks them and builds the
 * image. The drawing and the palette are constants, but mistakes in them show only when logo is
 * called: a row of another length or a character missing from the palette makes it throw. As
 * installResources calls logo, such a slip stops the installation of all resources, not just of
 * this picture. A new colour therefore needs a palette entry along with its key in the rows.
 */
#include "resources/Resources.h"

#include "Pixmap.h"

namespace resources {
namespace {

using namespace colour;

// A sheet of plotting paper with a big V drawn by the plotter's pen, the pen's red trace and
// the pen itself, above the name in pen-blue letters with a grey shadow.
constexpr PaletteEntry kPalette[] = {
    {'.', kWhite}, {'#', kBlack}, {'s', kSilver}, {'g', kGrey},
    {'n', kNavy},  {'r', kRed},   {'t', kTeal},
};

// 64 rows of 93 characters; the first row sets the width the others must have. The sheet's frame
// covers columns 13 to 79 and rows 1 to 42, counted from zero. Its silver grid has a pitch of 8:
// lines stand at columns 14, 22, 30 and so on, and at rows 2, 10, 18, 26 and 34. The red trace is
// drawn over the V, so where they cross an 'r' takes the place of an 'n'. The grey shadow lies one
// pixel outside the frame, in column 80 and row 43, and starts two pixels in from the corners.
constexpr std::string_view kRows[] = {
    ".............................................................................................",
    ".............###################################################################.............",
    ".............#sssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssss#.............",
    ".............#s.......s.......s.......s.......s.......s.......s.......s.......s#g............",
    ".............#s.......s.......s.......s.......s.......s.......s.......s.......s#g............",
    ".............#s.......s.......s.......s.......s.......s.......s.......s.......s#g............",
    ".............#s.......s.nnnnn.s.......s.......s.......s.......s.nnnnn.s.......s#g............",
    ".............#s.......s..nnnnns.......s.......s.......s.......snnnnn..s..#######g............",
    ".............#s.......s..nnnnns.......s.......s.......s.......snnnnn..s..#tttt##g............",
    ".............#s.......s...nnnnn.......s.......s.......s.......nnnnn...s..#tttt##g............",
    ".............#sssssssssssssnnnnnssssssssssssssssssssssssssssrnnnnnsssssss#tttt##g............",
    ".............#s.......s....nnnnn......s.......s.......s....r.rnnnn....s..#tttt##g............",
    ".............#s.......s.....nnnnn.....s.......s.......s....rnnrnn.....s..#tttt##g............",
    ".............#s.......s......nnnnn....s.......s.......s...rnnnnr......s..#tttt##g............",
    ".............#s.......s......nnnnn....s.r.....s.......s...rnnnnnr.....s..#tttt##g............",
    ".............#s.......s.......nnnnn...sr.r....s.......s..rnnnnn..r....s..#tttt##g............",
    ".............#s.......s.......nnnnn...sr..rr..s.......s..rnnnnn...r...s....###s#g............",
    ".............#s.......s.......snnnnn..r.....r.s.......s.rnnnnns....r..s....rr.s#g............",
    ".............#ssssssssssssssssssnnnnnsrssssssrsssssssssrnnnnnsssssssrssssrrssss#g............",
    ".............#s.......s.......s.nnnnnrs.......r.......srnnnnn.s......rsrr.....s#g............",
    ".............#s.......s.......s..nnnnrs.......sr......rnnnnn..s.......r.......s#g............",
    ".............#s.......s.......s...nnrnn.......s.r.....rnnnn...s.......s.......s#g............",
    ".............#s.......s.r.....s...nrnnn.......s..rr..rnnnnn...s.......s.......s#g............",
    ".............#s.......sr.r....s....rnnnn......s....r.rnnnn....s.......s.......s#g............",
    ".............#s.......r...rr..s...r.nnnnn.....s.....rnnnn.....s.......s.......s#g............",
    ".............#s......rs.....r.s...r.nnnnn.....s.....nnnnn.....s.......s.......s#g............",
    ".............#ssssssrssssssssrrssrsssnnnnnsssssssssnnnnnsssssssssssssssssssssss#g............",
    ".............#s....r..s.......sr.r....nnnnn...s...nnnnn.......s.......s.......s#g............",
    ".............#s...r...s.......s.r.....nnnnn...s...nnnnn.......s.......s.......s#g............",
    ".............#s..r....s.......s.......snnnnn..s..nnnnns.......s.......s.......s#g............",
    ".............#s.r.....s.......s.......snnnnn..s..nnnnns.......s.......s.......s#g............",
    ".............#s.......s.......s.......s.nnnnn.s.nnnnn.s.......s.......s.......s#g............",
    ".............#s.......s.......s.......s..nnnnnsnnnnn..s.......s.......s.......s#g............",
    ".............#s.......s.......s.......s..nnnnnsnnnnn..s.......s.......s.......s#g............",
    ".............#ssssssssssssssssssssssssssssnnnnnnnnnssssssssssssssssssssssssssss#g............",
    ".............#s.......s.......s.......s....nnnnnnn....s.......s.......s.......s#g............",
    ".............#s.......s.......s.......s....nnnnnnn....s.......s.......s.......s#g............",
    ".............#s.......s.......s.......s.....nnnnn.....s.......s.......s.......s#g............",
    ".............#s.......s.......s.......s.......s.......s.......s.......s.......s#g............",
    ".............#s.......s.......s.......s.......s.......s.......s.......s.......s#g............",
    ".............#s.......s.......s.......s.......s.......s.......s.......s.......s#g............",
    ".............#s.......s.......s.......s.......s.......s.......s.......s.......s#g............",
    ".............###################################################################g............",
    "...............gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg............",
    ".............................................................................................",
    ".............................................................................................",
    ".............................................................................................",
    ".............................................................................................",
    ".....nn......nn....nnnnnn....nn......nn..nnnnnnnnnn..nnnnnnnn....nnnnnnnnnn..nn..............",
    ".....nng.....nng...nnnnnng...nng.....nng.nnnnnnnnnng.nnnnnnnng...nnnnnnnnnng.nng.............",
    ".....nng.....nng.nn.gggggnn..nnnn....nng..gggnnggggg.nnggggggnn..nnggggggggg.nng.............",
    ".....nng.....nng.nng.....nng.nnnng...nng.....nng.....nng.....nng.nng.........nng.............",
    ".....nng.....nng.nng.....nng.nnggnn..nng.....nng.....nng.....nng.nng.........nng.............",
    ".....nng.....nng.nng.....nng.nng.nng.nng.....nng.....nng.....nng.nng.........nng.............",
    ".....nng.....nng.nnnnnnnnnng.nng.nng.nng.....nng.....nnnnnnnn.gg.nnnnnnnn....nng.............",
    ".....nng.....nng.nnnnnnnnnng.nng.nng.nng.....nng.....nnnnnnnng...nnnnnnnng...nng.............",
    "......gnn..nn.gg.nnggggggnng.nng..gnnnng.....nng.....nnggnnggg...nnggggggg...nng.............",
    ".......nng.nng...nng.....nng.nng...nnnng.....nng.....nng.nng.....nng.........nng.............",
    ".......nng.nng...nng.....nng.nng....gnng.....nng.....nng..gnn....nng.........nng.............",
    ".......nng.nng...nng.....nng.nng.....nng.....nng.....nng...nng...nng.........nng.............",
    "........gnn.gg...nng.....nng.nng.....nng.....nng.....nng....gnn..nnnnnnnnnn..nnnnnnnnnn......",
    ".........nng.....nng.....nng.nng.....nng.....nng.....nng.....nng.nnnnnnnnnng.nnnnnnnnnng.....",
    "..........gg......gg......gg..gg......gg......gg......gg......gg..gggggggggg..gggggggggg.....",
    ".............................................................................................",
};

}  // namespace

// Builds the picture anew at each call, 93 * 64 = 5952 pixels, and gives the caller its own copy.
// In Form1 it stands at 8,8 and ends at x = 101 and y = 72, while Label1 starts at x = 112 and
// Label4 at y = 80. Because Image1 has AutoSize on, a bigger drawing makes the control grow: there
// are 11 pixels to spare on the right and 8 below before it covers a label.
desktop::Image logo() {
    // '.' is white here and not transparent as in the printer icon, so the logo is opaque
    // throughout and its margin merges with the white Panel1 behind it. The name is passed along
    // so that an error message tells which drawing is wrong, and it ends up as the name of the
    // image, which the window test compares with LOGO.
    return pixmapImage(std::string(kLogoName), kPalette, kRows);
}

}  // namespace resources
