#pragma once

// Colours, icons and pictures.

#include <cstdint>
#include <memory>
#include <string>

#include "desktop/Desktop.h"
#include "vcl/Component.h"
#include "win16/Types.h"

namespace vcl {

// 0x00BBGGRR; a negative value names a colour of the system's scheme.
using TColor = std::int32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clWindow = static_cast<TColor>(0x80000005u);
inline constexpr TColor clBtnFace = static_cast<TColor>(0x8000000Fu);

// 0xAARRGGBB for the desktop; the system's colours become 0, the window's own colour.
std::uint32_t ColorToArgb(TColor color);

// The picture of the program's icon resource of that name; EResNotFound when there is none.
desktop::Image LoadResourcePicture(const std::string& name);

// An icon: empty, an image not yet made into an icon, or an icon handle. Assign shares the
// icon; a handle the object made itself is destroyed with the last object that shares it.
class TIcon : public TObject {
public:
    std::string_view ClassName() const override { return "TIcon"; }

    bool Empty() const;
    // Made from the image when first asked for; 0 while empty.
    win16::HICON Handle();
    // Takes the icon in place of what the object held; the object does not destroy it.
    void SetHandle(win16::HICON handle);
    void Assign(const TIcon& source);
    void LoadFromImage(desktop::Image image);
    // The icon resource of that name of the program's own module; EResNotFound if missing.
    void LoadFromResourceName(const std::string& name);
    // What the screen shows for the icon; an empty image while empty.
    desktop::Image Picture() const;

private:
    struct Data;
    std::shared_ptr<Data> data_;
};

}  // namespace vcl
