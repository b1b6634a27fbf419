#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "desktop/Desktop.h"

namespace resources {

// The sixteen colours of the standard 16-colour palette, and the transparent pixel of an
// icon's mask.
namespace colour {
inline constexpr std::uint32_t kTransparent = 0x00000000;
inline constexpr std::uint32_t kBlack = 0xFF000000;
inline constexpr std::uint32_t kMaroon = 0xFF800000;
inline constexpr std::uint32_t kGreen = 0xFF008000;
inline constexpr std::uint32_t kOlive = 0xFF808000;
inline constexpr std::uint32_t kNavy = 0xFF000080;
inline constexpr std::uint32_t kPurple = 0xFF800080;
inline constexpr std::uint32_t kTeal = 0xFF008080;
inline constexpr std::uint32_t kSilver = 0xFFC0C0C0;
inline constexpr std::uint32_t kGrey = 0xFF808080;
inline constexpr std::uint32_t kRed = 0xFFFF0000;
inline constexpr std::uint32_t kLime = 0xFF00FF00;
inline constexpr std::uint32_t kYellow = 0xFFFFFF00;
inline constexpr std::uint32_t kBlue = 0xFF0000FF;
inline constexpr std::uint32_t kFuchsia = 0xFFFF00FF;
inline constexpr std::uint32_t kAqua = 0xFF00FFFF;
inline constexpr std::uint32_t kWhite = 0xFFFFFFFF;
}  // namespace colour

struct PaletteEntry {
    char key;
    std::uint32_t colour;
};

// A picture written as text: one character per pixel, one string per row, each character
// looked up in the palette. Throws std::invalid_argument on a ragged row or an unknown key,
// so that a slip in a drawing fails the first test that loads it.
desktop::Image pixmapImage(std::string name, std::span<const PaletteEntry> palette,
                           std::span<const std::string_view> rows);

}  // namespace resources
