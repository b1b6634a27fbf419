/*
 * Turns a text drawing into an image, checking each row's width and each key on the way, so a
 * faulty drawing yields an exception and no image.
 */
#include "Pixmap.h"

#include <stdexcept>

namespace resources {

desktop::Image pixmapImage(std::string name, std::span<const PaletteEntry> palette,
                           std::span<const std::string_view> rows) {
    desktop::Image image;
    image.height = static_cast<int>(rows.size());
    // The first row sets the width; no rows at all give a 0 by 0 image.
    image.width = rows.empty() ? 0 : static_cast<int>(rows.front().size());
    image.pixels.reserve(static_cast<std::size_t>(image.width) * rows.size());
    for (std::size_t y = 0; y < rows.size(); ++y) {
        if (rows[y].size() != rows.front().size()) {
            throw std::invalid_argument(name + ": row " + std::to_string(y) +
                                        " has a different width");
        }
        for (char key : rows[y]) {
            const PaletteEntry* found = nullptr;
            for (const PaletteEntry& entry : palette) {
                // With duplicate keys the first entry wins.
                if (entry.key == key) {
                    found = &entry;
                    break;
                }
            }
            if (found == nullptr) {
                throw std::invalid_argument(name + ": row " + std::to_string(y) +
                                            " uses the unknown colour key '" + key + "'");
            }
            // Row by row, so pixel x,y ends up at index y * width + x.
            image.pixels.push_back(found->colour);
        }
    }
    // Moved only now, since the error messages above still need the name.
    image.name = std::move(name);
    return image;
}

}  // namespace resources
