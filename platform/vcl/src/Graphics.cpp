/*
 * Holds an icon as a picture or a Win16 handle, in a Data block that assigned icons share. Loading
 * or setting an icon swaps in a new block, so the others keep theirs; only Handle adds to a shared
 * block.
 */
#include "vcl/Graphics.h"

#include "vcl/Exceptions.h"
#include "win16/Resources.h"

namespace vcl {

struct TIcon::Data {
    desktop::Image image;
    win16::HICON handle = 0;
    bool ownsHandle = false;

    Data() = default;
    // A copy would make two blocks destroy the same handle.
    Data(const Data&) = delete;
    Data& operator=(const Data&) = delete;
    ~Data() {
        if (ownsHandle) {
            win16::DestroyIcon(handle);
        }
    }
};

std::uint32_t ColorToArgb(TColor color) {
    // Negative colours carry no RGB bytes and give full transparency. Others have red in the low
    // byte: 0x102030 becomes 0xFF302010.
    if (color < 0) {
        return 0;
    }
    const auto bgr = static_cast<std::uint32_t>(color);
    const std::uint32_t red = bgr & 0xFFu;
    const std::uint32_t green = (bgr >> 8) & 0xFFu;
    const std::uint32_t blue = (bgr >> 16) & 0xFFu;
    return 0xFF000000u | (red << 16) | (green << 8) | blue;
}

desktop::Image LoadResourcePicture(const std::string& name) {
    const win16::HICON icon = win16::LoadIcon(win16::ProgramInstance(), name.c_str());
    if (icon == 0) {
        throw EResNotFound("Resource " + name + " not found");
    }
    return win16::IconPicture(icon);
}

bool TIcon::Empty() const {
    return !data_ || (data_->handle == 0 && data_->image.empty());
}

win16::HICON TIcon::Handle() {
    if (Empty()) {
        return 0;
    }
    // Made on first request and kept, so icons sharing the block get the same handle, destroyed
    // with the last of them.
    if (data_->handle == 0) {
        data_->handle = win16::CreateIconFromImage(data_->image);
        data_->ownsHandle = true;
    }
    return data_->handle;
}

void TIcon::SetHandle(win16::HICON handle) {
    auto data = std::make_shared<Data>();
    // ownsHandle stays false: a handle given from outside is not destroyed here.
    data->handle = handle;
    data_ = std::move(data);
}

void TIcon::Assign(const TIcon& source) {
    data_ = source.data_;
}

void TIcon::LoadFromImage(desktop::Image image) {
    auto data = std::make_shared<Data>();
    data->image = std::move(image);
    data_ = std::move(data);
}

void TIcon::LoadFromResourceName(const std::string& name) {
    const win16::HICON icon = win16::LoadIcon(win16::ProgramInstance(), name.c_str());
    if (icon == 0) {
        throw EResNotFound("Resource " + name + " not found");
    }
    SetHandle(icon);
}

desktop::Image TIcon::Picture() const {
    if (Empty()) {
        return {};
    }
    return data_->handle != 0 ? win16::IconPicture(data_->handle) : data_->image;
}

}  // namespace vcl
