/*
 * Produces random HP-GL text for benchmarks, either long coordinate lists or many short lines.
 * AppendUpTo writes the opening commands once and then picks commands at random, while the pen
 * position carries over between calls.
 */
#include "HpglGenerator.h"

#include <algorithm>

namespace hpgl::bench {

std::string_view NameOf(PlotKind kind) {
    return kind == PlotKind::LongLists ? "long-lists" : "short-lines";
}

// The size is the target for the whole string, including what it already holds. Commands are never
// cut, so the text can end beyond it.
void HpglGenerator::AppendUpTo(std::string& text, std::size_t size) {
    if (!started_) {
        text += "IN;SP1;PA0,0;\n";
        if (kind_ == PlotKind::ShortLines) {
            AppendFrame(text);
        }
        started_ = true;
    }
    // Of 20 equally likely values, one selects a pen from 1 to 8 and one a line type from 0 to 6.
    // A third writes a label for short lines only, so drawing takes 17 values there and 18 with
    // long lists.
    std::uniform_int_distribution<int> kind(0, 19);
    while (text.size() < size) {
        switch (kind(random_)) {
            case 0:
                text += "SP" + std::to_string(1 + kind(random_) % 8) + ";\n";
                break;
            case 1:
                text += "LT" + std::to_string(kind(random_) % 7) + ";";
                break;
            case 2:
                if (kind_ == PlotKind::ShortLines) {
                    text += "LBPART " + std::to_string(kind(random_)) + "\x03\n";
                    break;
                }
                [[fallthrough]];
            default:
                if (kind_ == PlotKind::LongLists) {
                    AppendPolyline(text);
                } else {
                    AppendShortLine(text);
                }
                break;
        }
    }
}

void HpglGenerator::AppendPolyline(std::string& text) {
    std::uniform_int_distribution<int> jump(1000, 9000);
    std::uniform_int_distribution<int> points(2, 2400);
    x_ = jump(random_);
    y_ = jump(random_);
    text += "PU" + std::to_string(x_) + "," + std::to_string(y_) + ";PD";
    // Counting down puts the line breaks relative to the end: with 10 points the break follows the
    // third, leaving seven on the last line.
    for (int left = points(random_); left > 0; --left) {
        AppendPoint(text, 12);
        text += left == 1 ? ";\n" : (left % 8 == 0 ? ",\n" : ",");
    }
}

void HpglGenerator::AppendShortLine(std::string& text) {
    std::uniform_int_distribution<int> points(1, 4);
    text += "PU";
    AppendPoint(text, 400);
    text += ";PD";
    for (int left = points(random_); left > 0; --left) {
        AppendPoint(text, 60);
        text += left == 1 ? ";\n" : ",";
    }
}

// A frame of 150 points on each side.
void HpglGenerator::AppendFrame(std::string& text) {
    text += "PU1000,1000;PD";
    for (int side = 0; side < 4; ++side) {
        for (int step = 1; step <= 150; ++step) {
            const int along = 1000 + step * 50;
            const int back = 8500 - step * 50;
            const int x = side == 0 ? along : (side == 1 ? 8500 : (side == 2 ? back : 1000));
            const int y = side == 0 ? 1000 : (side == 1 ? along : (side == 2 ? 8500 : back));
            text += std::to_string(x) + "," + std::to_string(y);
            // The separator stays a comma across corners, so all 600 points form one PD command,
            // which ends back at 1000,1000.
            text += side == 3 && step == 150 ? ";\n" : (step % 8 == 0 ? ",\n" : ",");
        }
    }
}

void HpglGenerator::AppendPoint(std::string& text, int wander) {
    std::uniform_int_distribution<int> step(-wander, wander);
    // Clamping keeps both coordinates at four digits, so a point takes nine characters. Separate
    // statements fix the order of the random draws, x before y.
    x_ = std::clamp(x_ + step(random_), 1000, 9999);
    y_ = std::clamp(y_ + step(random_), 1000, 9999);
    text += std::to_string(x_);
    text += ',';
    text += std::to_string(y_);
}

}  // namespace hpgl::bench
