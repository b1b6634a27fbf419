#include "win16/GlobalMemory.h"

#include <map>

#include "Segments.h"
#include "State.h"
#include "win16/Testing.h"

namespace win16 {

namespace {

struct Block {
    WORD selector = 0;
    bool moveable = false;
    int locks = 0;
};

struct GlobalState {
    std::map<HGLOBAL, Block> blocks;
    bool failAlloc = false;
    bool failReAlloc = false;
    bool failLock = false;
};

GlobalState& state() {
    static GlobalState global;
    return global;
}

bool takeFailure(bool& flag) {
    const bool fail = flag;
    flag = false;
    return fail;
}

// As on the original platform, a movable block's handle is its selector less one.
HGLOBAL handleOf(WORD selector, bool moveable) {
    return moveable ? static_cast<HGLOBAL>(selector - 1) : selector;
}

Block* find(HGLOBAL handle) {
    auto found = state().blocks.find(handle);
    return found == state().blocks.end() ? nullptr : &found->second;
}

bool validSize(DWORD bytes) {
    return bytes > 0 && bytes <= MAX_SEGMENT_SIZE;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, DWORD bytes) {
    if (takeFailure(state().failAlloc) || !validSize(bytes)) {
        return 0;
    }
    detail::Segment segment;
    segment.storage.assign(bytes, 0);
    segment.size = bytes;
    const WORD selector = detail::allocateSegment(std::move(segment));
    const bool moveable = (flags & GMEM_MOVEABLE) != 0;
    const HGLOBAL handle = handleOf(selector, moveable);
    state().blocks[handle] = Block{selector, moveable, 0};
    return handle;
}

FarPtr GlobalLock(HGLOBAL handle) {
    Block* block = find(handle);
    if (block == nullptr || takeFailure(state().failLock)) {
        return 0;
    }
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
    if (block->locks > 0) {
        --block->locks;
    }
    return block->locks > 0 ? TRUE : FALSE;
}

HGLOBAL GlobalReAlloc(HGLOBAL handle, DWORD bytes, UINT flags) {
    Block* block = find(handle);
    if (block == nullptr || takeFailure(state().failReAlloc)) {
        return 0;
    }
    if (flags & GMEM_MODIFY) {
        return handle;
    }
    if (!validSize(bytes)) {
        return 0;
    }
    detail::Segment* segment = detail::segmentOf(block->selector);
    segment->storage.resize(bytes, 0);
    segment->size = bytes;
    return handle;
}

HGLOBAL GlobalFree(HGLOBAL handle) {
    Block* block = find(handle);
    if (block == nullptr) {
        return handle;
    }
    detail::freeSegment(block->selector);
    state().blocks.erase(handle);
    return 0;
}

DWORD GlobalSize(HGLOBAL handle) {
    Block* block = find(handle);
    return block == nullptr ? 0 : detail::segmentOf(block->selector)->size;
}

namespace detail {

void resetGlobalBlocks() {
    state() = GlobalState{};
}

}  // namespace detail

namespace testing {

void FailNextGlobalAlloc() {
    state().failAlloc = true;
}
void FailNextGlobalReAlloc() {
    state().failReAlloc = true;
}
void FailNextGlobalLock() {
    state().failLock = true;
}
int GlobalBlockCount() {
    return static_cast<int>(state().blocks.size());
}

}  // namespace testing

}  // namespace win16
