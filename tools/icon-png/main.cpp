// icon-png: the program's icon "MAINICON" as a PNG file of a given size, for the icon theme of
// the installed program, so that the icon is drawn in one place only.

#include <charconv>
#include <cstdio>
#include <exception>
#include <string_view>

#include "PngFile.h"
#include "ScaledImage.h"
#include "resources/Resources.h"

namespace {

constexpr int kWrongUsage = 2;
constexpr int kLargest = 1024;

int WrongUsage() {
    std::fputs(
        "Usage: icon-png SIZE FILE\n"
        "Writes the program's icon, SIZE pixels square (1 to 1024), to the PNG FILE.\n",
        stderr);
    return kWrongUsage;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        return WrongUsage();
    }
    const std::string_view sizeText = argv[1];
    int size = 0;
    const auto [end, error] =
        std::from_chars(sizeText.data(), sizeText.data() + sizeText.size(), size);
    if (error != std::errc() || end != sizeText.data() + sizeText.size() || size < 1 ||
        size > kLargest) {
        return WrongUsage();
    }
    try {
        const desktop::Image icon = resources::mainIcon(resources::IconColours::Sixteen);
        icon_png::WritePng(icon_png::ScaledImage(icon, size, size), argv[2]);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "icon-png: %s\n", failure.what());
        return 1;
    }
    return 0;
}
