#pragma once

// KERNEL's global memory and the segments behind far pointers. Every block is one segment of
// at most 64 KiB; its far pointer is selector:0. Memory that the program owns itself (an
// object's field) gets a segment of its own through AliasMemory, as a data segment would.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "win16/Types.h"

namespace win16 {

constexpr DWORD MAX_SEGMENT_SIZE = 0x10000;

// 0 when bytes is 0 or more than 64 KiB. The content is zero with and without GMEM_ZEROINIT.
HGLOBAL GlobalAlloc(UINT flags, DWORD bytes);
// selector:0 of the block, or 0 for no block. Every lock of a movable block counts.
FarPtr GlobalLock(HGLOBAL);
// TRUE while the block is still locked afterwards.
BOOL GlobalUnlock(HGLOBAL);
// Keeps the content up to the smaller size, the handle, the selector and the lock count;
// 0 (and the block as it was) when it cannot.
HGLOBAL GlobalReAlloc(HGLOBAL, DWORD bytes, UINT flags);
// 0 when freed, else the handle.
HGLOBAL GlobalFree(HGLOBAL);
DWORD GlobalSize(HGLOBAL);

// The bytes [offset, offset + bytes) of the pointer's segment; throws win16::Error when the
// selector names no data segment or the range passes its end.
BYTE* Resolve(FarPtr, std::size_t bytes);
// The size of the segment that the selector names, 0 for none.
DWORD SegmentSize(WORD selector);

// A segment over memory that the caller owns and keeps alive until FreeAlias.
FarPtr AliasMemory(void* memory, WORD size);
void FreeAlias(FarPtr);

// The zero-ended text at a far pointer; throws win16::Error when its segment ends before the
// zero. A null pointer reads as the empty text.
std::string ReadFarString(FarPtr);

// A zero-ended text in far memory of its own, for as long as the object lives.
class FarText {
public:
    explicit FarText(std::string_view text);
    ~FarText();
    FarText(const FarText&) = delete;
    FarText& operator=(const FarText&) = delete;

    FarPtr pointer() const { return pointer_; }
    operator FarPtr() const { return pointer_; }

private:
    std::vector<char> bytes_;
    FarPtr pointer_ = 0;
};

}  // namespace win16
