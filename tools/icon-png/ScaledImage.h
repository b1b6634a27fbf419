#pragma once

#include "desktop/Desktop.h"

namespace icon_png {

// The picture at another size, each new pixel the average of the source area it covers,
// weighted by alpha so that transparent pixels lend no colour to their neighbours. At the
// source's own size the picture comes back unchanged. Throws std::invalid_argument for a
// size below 1 or an empty source.
desktop::Image ScaledImage(const desktop::Image& source, int width, int height);

}  // namespace icon_png
