/*
 * Implements the global memory calls over a map from handle to block, where each block refers to
 * one segment by its selector. Allocating, locking, resizing and freeing go through the
 * kernelCalls table, and the system routines below do that work on the map and the segments;
 * GlobalUnlock and GlobalSize use the map directly.
 */
#include "win16/GlobalMemory.h"

#include "GlobalBlocks.h"
#include "KernelCalls.h"
#include "Segments.h"

namespace win16 {

namespace detail {

GlobalBlocks& globalBlocks() {
    static GlobalBlocks blocks;
    return blocks;
}

}  // namespace detail

namespace {

using detail::Block;
using detail::globalBlocks;

// As on the original platform, a movable block's handle is its selector less one.
HGLOBAL handleOf(WORD selector, bool moveable) {
    // Selector 0x0127 gives handle 0x0126 when movable and 0x0127 when fixed. A fixed block at
    // selector 0x0126 would collide with the former, so selectors in use must not be neighbours.
    return moveable ? static_cast<HGLOBAL>(selector - 1) : selector;
}

Block* find(HGLOBAL handle) {
    auto found = globalBlocks().find(handle);
    return found == globalBlocks().end() ? nullptr : &found->second;
}

bool validSize(DWORD bytes) {
    return bytes > 0 && bytes <= MAX_SEGMENT_SIZE;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, DWORD bytes) {
    return detail::kernelCalls().globalAlloc(flags, bytes);
}

FarPtr GlobalLock(HGLOBAL handle) {
    return detail::kernelCalls().globalLock(handle);
}

HGLOBAL GlobalReAlloc(HGLOBAL handle, DWORD bytes, UINT flags) {
    return detail::kernelCalls().globalReAlloc(handle, bytes, flags);
}

HGLOBAL detail::systemGlobalAlloc(UINT flags, DWORD bytes) {
    if (!validSize(bytes)) {
        return 0;
    }
    detail::Segment segment;
    segment.storage.assign(bytes, 0);
    segment.size = bytes;
    const WORD selector = detail::allocateSegment(std::move(segment));
    const bool moveable = (flags & GMEM_MOVEABLE) != 0;
    const HGLOBAL handle = handleOf(selector, moveable);
    globalBlocks()[handle] = Block{selector, moveable, 0};
    return handle;
}

FarPtr detail::systemGlobalLock(HGLOBAL handle) {
    Block* block = find(handle);
    if (block == nullptr) {
        return 0;
    }
    // A fixed block stays at count 0, so GlobalUnlock answers FALSE for it.
    if (block->moveable) {
        ++block->locks;
    }
    return MakeFarPtr(block->selector, 0);
}

BOOL GlobalUnlock(HGLOBAL handle) {
    Block* block = find(handle);
    if (block == nullptr) {
        return FALSE;
    }
    // A surplus unlock leaves the count at 0. After two locks the first unlock answers TRUE and
    // the second FALSE.
    if (block->locks > 0) {
        --block->locks;
    }
    return block->locks > 0 ? TRUE : FALSE;
}

HGLOBAL detail::systemGlobalReAlloc(HGLOBAL handle, DWORD bytes, UINT flags) {
    Block* block = find(handle);
    if (block == nullptr) {
        return 0;
    }
    // Comes before the size check because the size is ignored here, even a size of 0.
    if (flags & GMEM_MODIFY) {
        return handle;
    }
    if (!validSize(bytes)) {
        return 0;
    }
    detail::Segment* segment = detail::segmentOf(block->selector);
    // Growing may move the bytes in host memory, so host pointers into the block must be resolved
    // again; far pointers hold, as the selector stays.
    segment->storage.resize(bytes, 0);
    segment->size = bytes;
    return handle;
}

HGLOBAL GlobalFree(HGLOBAL handle) {
    return detail::kernelCalls().globalFree(handle);
}

HGLOBAL detail::systemGlobalFree(HGLOBAL handle) {
    Block* block = find(handle);
    if (block == nullptr) {
        return handle;
    }
    // The lock count is not consulted. The selector is read before erase, which destroys the block
    // it is stored in.
    detail::freeSegment(block->selector);
    globalBlocks().erase(handle);
    return 0;
}

DWORD GlobalSize(HGLOBAL handle) {
    Block* block = find(handle);
    return block == nullptr ? 0 : detail::segmentOf(block->selector)->size;
}

}  // namespace win16
