#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

#include "HpglFilesWindowFixture.h"

namespace hpgl::test {
namespace {

bool OnPath(const std::string& tool) {
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Every tool gets a minute at most.
int RunTool(const std::string& command) {
    return std::system(("timeout 60 " + command).c_str());
}

std::string Quoted(const std::string& path) {
    return "'" + path + "'";
}

// An instruction's parameters run up to the next ";" or the next instruction's letters.
std::size_t MostCommasInOneInstruction(const std::string& plot) {
    std::size_t most = 0;
    std::size_t commas = 0;
    for (const char c : plot) {
        if (c == ',') {
            most = std::max(most, ++commas);
        } else if (c == ';' || std::isalpha(static_cast<unsigned char>(c)) != 0) {
            commas = 0;
        }
    }
    return most;
}

// A zigzag of 2000 points as one polyline: every point bends the line, so a lost point or a
// segment drawn with the pen up shows in the picture.
std::string ZigzagPoints() {
    std::string points;
    for (int i = 0; i < 2000; ++i) {
        const int row = i / 40;
        const int column = row % 2 == 0 ? i % 40 : 39 - i % 40;
        points += std::to_string(column) + " " + std::to_string(row * 3 + i % 2) + "\n";
    }
    return points;
}

TEST_F(HpglFilesWindowTest, RealPlotDrawsTheSamePictureAfterTheRewrite) {
    if (!OnPath("graph") || !OnPath("hp2xx")) {
        GTEST_SKIP() << "needs graph (Debian package plotutils) and hp2xx (Debian package hp2xx)";
    }
    const std::string points = write("points.txt", ZigzagPoints());
    const std::string plot = folder_.file("plot.hgl");
    const std::string original = folder_.file("original.hgl");
    // HP-GL without polygon mode, and the whole line in one list.
    ASSERT_EQ(RunTool("env HPGL_VERSION=1 graph -T hpgl --max-line-length 5000 < " +
                      Quoted(points) + " > " + Quoted(plot)),
              0);
    const std::string drawn = read("plot.hgl");
    ASSERT_GT(MostCommasInOneInstruction(drawn), 1000u) << drawn.substr(0, 200);
    write("original.hgl", drawn);

    show();
    choose({plot});
    process();
    const std::string fixed = read("plot.hgl");
    ASSERT_NE(fixed.find("PUPD"), std::string::npos);
    EXPECT_LT(MostCommasInOneInstruction(fixed), 1000u);

    for (const std::string& name : {std::string("original"), std::string("plot")}) {
        ASSERT_EQ(RunTool("hp2xx -q -d 300 -m pbm -f " + Quoted(folder_.file(name + ".pbm")) + " " +
                          Quoted(folder_.file(name + ".hgl")) + " </dev/null"),
                  0)
            << name;
    }
    const std::string before = read("original.pbm");
    ASSERT_FALSE(before.empty());
    EXPECT_TRUE(before == read("plot.pbm")) << "the rewritten plot renders differently";
}

}  // namespace
}  // namespace hpgl::test
