/*
 * Turns far pointers and flat addresses into plain memory addresses. A selector is reduced to a
 * table index, and the segment found there supplies the base and the size that an access is
 * checked against. Resolve throws for a bad pointer, while resolveFlat returns nullptr; both
 * refuse code segments. AliasMemory and FarText lend existing memory a selector, which FreeAlias
 * gives back.
 */
#include "Segments.h"

#include <optional>
#include <sstream>

#include "Connection.h"
#include "win16/Error.h"
#include "win16/GlobalMemory.h"

namespace win16 {

namespace {

using detail::SelectorCount;

// Index 1 gives 15 (0x0F) and the last index, 8191, gives 65535, so every table index fits a WORD.
constexpr WORD selectorOfIndex(std::size_t index) {
    return static_cast<WORD>(index * 8 + 7);
}

// The flat addresses of segment i begin at FlatBase + i * 64 KiB.
constexpr DWORD FlatBase = 0x01000000;

std::optional<std::size_t> indexOf(WORD selector) {
    // selectorOfIndex sets all three low bits, so 0x0F gives index 1 while 0x08 or a null selector
    // gives none.
    if ((selector & 7) != 7) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(selector >> 3);
}

[[noreturn]] void invalid(FarPtr pointer, std::size_t bytes) {
    std::ostringstream message;
    message << "invalid far pointer " << std::hex << SelectorOf(pointer) << ':' << OffsetOf(pointer)
            << std::dec << " for " << bytes << " bytes";
    throw Error(message.str());
}

}  // namespace

namespace detail {

SegmentTable& segmentTable() {
    static SegmentTable segments;
    return segments;
}

WORD allocateSegment(Segment segment) {
    auto& t = segmentTable();
    const std::size_t index =
        t.indices.take([&t](std::uint16_t i) { return t.slots.contains(i); }, "selectors");
    t.slots.emplace(index, std::move(segment));
    return selectorOfIndex(index);
}

void freeSegment(WORD selector) {
    if (auto index = indexOf(selector)) {
        segmentTable().slots.erase(*index);
    }
}

Segment* segmentOf(WORD selector) {
    auto index = indexOf(selector);
    if (!index) {
        return nullptr;
    }
    const auto found = segmentTable().slots.find(*index);
    return found == segmentTable().slots.end() ? nullptr : &found->second;
}

// Flat 0x01010010 lies 0x10010 past FlatBase, which is index 1 and offset 0x10. flatAddressOf
// makes the same number from selector 0x0F and offset 0x10.
BYTE* resolveFlat(DWORD flat, std::size_t bytes) {
    if (flat < FlatBase) {
        return nullptr;
    }
    const std::size_t index = (flat - FlatBase) >> 16;
    const auto offset = static_cast<WORD>(flat & 0xFFFFu);
    if (index >= SelectorCount) {
        return nullptr;
    }
    Segment* segment = segmentOf(selectorOfIndex(index));
    // The sum is a size_t, so it does not wrap at 64 KiB; an access may end exactly at the
    // segment's size.
    if (segment == nullptr || segment->kind == SegmentKind::Code ||
        offset + bytes > segment->size) {
        return nullptr;
    }
    return segment->bytes() + offset;
}

DWORD flatAddressOf(FarPtr pointer) {
    Segment* segment = segmentOf(SelectorOf(pointer));
    if (segment == nullptr || segment->kind == SegmentKind::Code) {
        invalid(pointer, 0);
    }
    return FlatBase + (static_cast<DWORD>(SelectorOf(pointer) >> 3) << 16) + OffsetOf(pointer);
}

}  // namespace detail

BYTE* Resolve(FarPtr pointer, std::size_t bytes) {
    detail::Segment* segment = detail::segmentOf(SelectorOf(pointer));
    if (segment == nullptr || segment->kind == detail::SegmentKind::Code ||
        OffsetOf(pointer) + bytes > segment->size) {
        invalid(pointer, bytes);
    }
    return segment->bytes() + OffsetOf(pointer);
}

DWORD SegmentSize(WORD selector) {
    detail::Segment* segment = detail::segmentOf(selector);
    return segment == nullptr || segment->kind == detail::SegmentKind::Code ? 0 : segment->size;
}

// The memory is not copied: it must stay in place until FreeAlias, and writes through the far
// pointer change it directly.
FarPtr AliasMemory(void* memory, WORD size) {
    if (memory == nullptr) {
        throw Error("an alias needs memory");
    }
    detail::Segment segment;
    segment.kind = detail::SegmentKind::Alias;
    segment.alias = static_cast<BYTE*>(memory);
    segment.size = size;
    return MakeFarPtr(detail::allocateSegment(std::move(segment)), 0);
}

void FreeAlias(FarPtr pointer) {
    detail::Segment* segment = detail::segmentOf(SelectorOf(pointer));
    if (segment != nullptr && segment->kind == detail::SegmentKind::Alias) {
        detail::freeSegment(SelectorOf(pointer));
    }
}

// The search stops at the segment's end, so text without a terminator throws instead of running
// on. An offset of 10 in a segment of 16 bytes leaves 6 to search.
std::string ReadFarString(FarPtr pointer) {
    if (pointer == 0) {
        return {};
    }
    const DWORD size = SegmentSize(SelectorOf(pointer));
    const std::size_t room = size > OffsetOf(pointer) ? size - OffsetOf(pointer) : 0;
    const BYTE* bytes = Resolve(pointer, room);
    for (std::size_t i = 0; i < room; ++i) {
        if (bytes[i] == 0) {
            return std::string(reinterpret_cast<const char*>(bytes), i);
        }
    }
    invalid(pointer, room + 1);
}

FarText::FarText(std::string_view text) : bytes_(text.begin(), text.end()) {
    if (text.size() >= MAX_SEGMENT_SIZE) {
        throw Error("a far text holds at most 65534 characters");
    }
    // The terminator goes in before the alias is made, because push_back may move the buffer.
    // 65534 characters and the terminator make 65535, the largest size a WORD holds.
    bytes_.push_back('\0');
    pointer_ = AliasMemory(bytes_.data(), static_cast<WORD>(bytes_.size()));
}

FarText::~FarText() {
    FreeAlias(pointer_);
}

}  // namespace win16
