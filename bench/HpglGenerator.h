#pragma once

#include <cstdint>
#include <random>
#include <string>

namespace hpgl::bench {

// Plotter output as drawing programs write it: pen selections, pen-up moves and long
// pen-down polylines of four-digit coordinates that wander a little from point to point,
// with a line break every few points. Many polylines run past 500 points, so their lists
// get cut.
class HpglGenerator {
public:
    explicit HpglGenerator(std::uint32_t seed) : random_(seed) {}

    // Appends instructions to `text` until it holds at least `size` bytes.
    void AppendUpTo(std::string& text, std::size_t size);

private:
    void AppendPolyline(std::string& text);
    void AppendPoint(std::string& text);

    std::mt19937 random_;
    int x_ = 5000;
    int y_ = 5000;
    bool started_ = false;
};

}  // namespace hpgl::bench
