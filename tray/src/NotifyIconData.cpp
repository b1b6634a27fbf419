/*
 * Reads and writes the shell's icon record as raw bytes, with a Field value serving as the byte
 * offset of a number and the tip kept as zero-ended text.
 */
#include "tray/NotifyIconData.h"

#include <algorithm>

#include "LittleEndian.h"

namespace tray {

win16::DWORD NotifyIconData::Get(Field field) const {
    return detail::ReadLittleEndian32(bytes_.data() + static_cast<std::size_t>(field));
}

void NotifyIconData::Set(Field field, win16::DWORD value) {
    detail::WriteLittleEndian32(bytes_.data() + static_cast<std::size_t>(field), value);
}
std::string NotifyIconData::Tip() const {
    const auto begin = bytes_.begin() + kTipOffset;
    const auto end = std::find(begin, bytes_.end(), std::uint8_t{0});
    return std::string(begin, end);
}

void NotifyIconData::SetTip(std::string_view tip) {
    // Longer text is cut to kLongestTip bytes. Bytes of an older tip may remain beyond the zero,
    // but Tip stops at it.
    const std::size_t kept = std::min(tip.size(), kLongestTip);
    std::copy_n(tip.begin(), kept, bytes_.begin() + kTipOffset);
    bytes_[kTipOffset + kept] = 0;
}

}  // namespace tray
