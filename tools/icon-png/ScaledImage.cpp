#include "ScaledImage.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace icon_png {
namespace {

// How much of source pixel `from` falls into target pixel `to`, both measured in units of
// 1/(sourceSize * targetSize) of the whole edge, so that every weight is a whole number.
std::int64_t Overlap(int from, int to, int sourceSize, int targetSize) {
    const std::int64_t fromStart = std::int64_t{from} * targetSize;
    const std::int64_t toStart = std::int64_t{to} * sourceSize;
    const std::int64_t start = std::max(fromStart, toStart);
    const std::int64_t end = std::min(fromStart + targetSize, toStart + sourceSize);
    return std::max<std::int64_t>(0, end - start);
}

std::uint32_t Channel(std::uint32_t pixel, int shift) {
    return (pixel >> shift) & 0xFFu;
}

}  // namespace

desktop::Image ScaledImage(const desktop::Image& source, int width, int height) {
    if (width < 1 || height < 1) {
        throw std::invalid_argument("an image needs at least one pixel each way");
    }
    if (source.empty()) {
        throw std::invalid_argument("there is no picture to scale");
    }
    desktop::Image target;
    target.name = source.name;
    target.width = width;
    target.height = height;
    target.pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    const std::int64_t area = std::int64_t{source.width} * source.height;

    for (int y = 0; y < height; ++y) {
        // The source rows and columns a target pixel reaches.
        const int firstRow = static_cast<int>(std::int64_t{y} * source.height / height);
        const int lastRow = static_cast<int>((std::int64_t{y + 1} * source.height - 1) / height);
        for (int x = 0; x < width; ++x) {
            const int firstColumn = static_cast<int>(std::int64_t{x} * source.width / width);
            const int lastColumn =
                static_cast<int>((std::int64_t{x + 1} * source.width - 1) / width);
            std::int64_t alpha = 0;
            std::int64_t red = 0;
            std::int64_t green = 0;
            std::int64_t blue = 0;
            for (int row = firstRow; row <= lastRow; ++row) {
                const std::int64_t rowWeight = Overlap(row, y, source.height, height);
                for (int column = firstColumn; column <= lastColumn; ++column) {
                    const std::uint32_t pixel =
                        source.pixels[static_cast<std::size_t>(row) * source.width + column];
                    const std::int64_t weight =
                        rowWeight * Overlap(column, x, source.width, width) * Channel(pixel, 24);
                    alpha += weight;
                    red += weight * Channel(pixel, 16);
                    green += weight * Channel(pixel, 8);
                    blue += weight * Channel(pixel, 0);
                }
            }
            // alpha sums alpha x area, so alpha / area is the new alpha and each colour sum
            // divided by alpha is the colour of the opaque part.
            auto colour = [alpha](std::int64_t sum) {
                return alpha == 0 ? std::uint32_t{0}
                                  : static_cast<std::uint32_t>((sum + alpha / 2) / alpha);
            };
            const auto newAlpha = static_cast<std::uint32_t>((alpha + area / 2) / area);
            target.pixels.push_back(newAlpha << 24 | colour(red) << 16 | colour(green) << 8 |
                                    colour(blue));
        }
    }
    return target;
}

}  // namespace icon_png
