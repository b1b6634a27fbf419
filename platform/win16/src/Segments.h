#pragma once

// The selector table: every far pointer's selector names one segment of at most 64 KiB.

#include <cstddef>
#include <unordered_map>
#include <vector>

#include "HandlePool.h"
#include "win16/Types.h"

namespace win16::detail {

enum class SegmentKind { Data, Alias, Code };

struct Segment {
    SegmentKind kind = SegmentKind::Data;
    std::vector<BYTE> storage;  // Data
    BYTE* alias = nullptr;      // Alias
    DWORD size = 0;

    BYTE* bytes() { return kind == SegmentKind::Alias ? alias : storage.data(); }
};

// The entries of the local descriptor table; entry i has the selector i * 8 + 7 (privilege 3).
constexpr std::size_t SelectorCount = 8192;

// Only the entries in use are held: a program uses a few of the 8192, and a full table would
// be half a megabyte of memory, touched at start.
struct SegmentTable {
    std::unordered_map<std::size_t, Segment> slots;
    HandlePool indices{1, SelectorCount - 1};
};

SegmentTable& segmentTable();

WORD allocateSegment(Segment segment);
void freeSegment(WORD selector);
// nullptr for a selector that names no segment.
Segment* segmentOf(WORD selector);

}  // namespace win16::detail
