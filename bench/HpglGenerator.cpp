#include "HpglGenerator.h"

#include <algorithm>

namespace hpgl::bench {

void HpglGenerator::AppendUpTo(std::string& text, std::size_t size) {
    if (!started_) {
        text += "IN;SP1;PA0,0;\n";
        started_ = true;
    }
    std::uniform_int_distribution<int> kind(0, 19);
    while (text.size() < size) {
        switch (kind(random_)) {
            case 0:
                text += "SP" + std::to_string(1 + kind(random_) % 8) + ";\n";
                break;
            case 1:
                text += "LT" + std::to_string(kind(random_) % 7) + ";";
                break;
            default:
                AppendPolyline(text);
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
    for (int left = points(random_); left > 0; --left) {
        AppendPoint(text);
        text += left == 1 ? ";\n" : (left % 8 == 0 ? ",\n" : ",");
    }
}

void HpglGenerator::AppendPoint(std::string& text) {
    std::uniform_int_distribution<int> step(-12, 12);
    x_ = std::clamp(x_ + step(random_), 1000, 9999);
    y_ = std::clamp(y_ + step(random_), 1000, 9999);
    text += std::to_string(x_);
    text += ',';
    text += std::to_string(y_);
}

}  // namespace hpgl::bench
