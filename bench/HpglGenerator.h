#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

namespace hpgl::bench {

// The two kinds of plot that drawing programs write, which stress the rewriter differently.
enum class PlotKind {
    // Pen selections, pen-up moves and long pen-down polylines of four-digit coordinates that
    // wander a little from point to point, with a line break every few points. Many polylines
    // run past 500 points, so their lists get cut: most bytes lie inside long lists.
    LongLists,
    // What a drafting program writes for a drawing of many short lines: after a frame drawn
    // as one polyline, one line of a few instructions each (a pen-up move, a pen-down list of
    // one to four points), with now and then a pen change, a line type or a label. Lists open
    // and end several times in every 64 bytes, and only the frame's is cut.
    ShortLines,
};

std::string_view NameOf(PlotKind kind);

class HpglGenerator {
public:
    HpglGenerator(PlotKind kind, std::uint32_t seed) : kind_(kind), random_(seed) {}

    // Appends instructions to `text` until it holds at least `size` bytes.
    void AppendUpTo(std::string& text, std::size_t size);

private:
    void AppendPolyline(std::string& text);
    void AppendShortLine(std::string& text);
    void AppendFrame(std::string& text);
    void AppendPoint(std::string& text, int wander);

    PlotKind kind_;
    std::mt19937 random_;
    int x_ = 5000;
    int y_ = 5000;
    bool started_ = false;
};

}  // namespace hpgl::bench
