#pragma once

#include <string>

#include "desktop/Desktop.h"

namespace icon_png {

// Writes the picture as an 8-bit RGBA PNG file, replacing what is there. Throws
// std::runtime_error with libpng's reason when it cannot.
void WritePng(const desktop::Image&, const std::string& path);

}  // namespace icon_png
