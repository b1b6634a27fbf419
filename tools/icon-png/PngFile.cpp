/*
 * Unpacks a picture's 32-bit pixels into RGBA bytes and has libpng's simplified API write them as
 * a file in one call.
 */
#include "PngFile.h"

#include <png.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace icon_png {
namespace {

constexpr int kBytesPerPixel = 4;

}  // namespace

void WritePng(const desktop::Image& image, const std::string& path) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(image.pixels.size() * kBytesPerPixel);
    for (const std::uint32_t pixel : image.pixels) {
        // 0xAARRGGBB as the bytes red, green, blue, alpha.
        for (const int shift : {16, 8, 0, 24}) {
            // The cast keeps the low eight bits: 0x80FF4020 gives FF, 40, 20, 80.
            bytes.push_back(static_cast<std::uint8_t>(pixel >> shift));
        }
    }
    png_image description{};
    description.version = PNG_IMAGE_VERSION;
    description.format = PNG_FORMAT_RGBA;
    description.width = static_cast<png_uint_32>(image.width);
    description.height = static_cast<png_uint_32>(image.height);
    // The first 0 asks for no conversion to 8 bits; the second lets libpng take the row length
    // from the width, as the rows are packed without gaps.
    if (png_image_write_to_file(&description, path.c_str(), 0, bytes.data(), 0, nullptr) == 0) {
        throw std::runtime_error("cannot write " + path + ": " + description.message);
    }
}

}  // namespace icon_png
