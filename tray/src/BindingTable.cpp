/*
 * Keeps the entries that Bind32 makes as packed 20-byte records in a global block whose handle,
 * locked address, count and capacity live in the shared BridgeState. Bind32 calls GrowTable when
 * count and capacity are equal and then AppendBinding, while Invoke32Frame and ExitBridge read
 * entries back through ReadBinding. Entries are reached through LockedTable, so an address that a
 * failed lock left at zero is tried again.
 */
#include "BindingTable.h"

#include "BridgeState.h"
#include "LittleEndian.h"
#include "win16/GlobalMemory.h"

namespace tray::detail {

namespace {

using win16::BYTE;
using win16::DWORD;

constexpr std::int16_t kGrowth = 10;
constexpr std::int16_t kEntryBytes = static_cast<std::int16_t>(kProcBindingBytes);

// The table's memory, locked again when a lock failed after the block was re-allocated, so
// that a failed growth never makes the existing bindings unreachable.
win16::FarPtr LockedTable() {
    BridgeState& state = bridge();
    if (state.table == 0 && state.tableHandle != 0) {
        state.table = win16::GlobalLock(state.tableHandle);
    }
    return state.table;
}

// Index 3 lies 60 bytes into the block. The offset is simply added to the far pointer:
// ReAllocateTable keeps the size below 32,768 bytes, so the sum does not carry into the selector
// half.
BYTE* EntryBytes(std::int16_t index) {
    const auto offset = static_cast<DWORD>(index) * static_cast<DWORD>(kProcBindingBytes);
    return win16::Resolve(LockedTable() + offset, kProcBindingBytes);
}

bool AllocateTable() {
    BridgeState& state = bridge();
    const win16::HGLOBAL handle =
        win16::GlobalAlloc(win16::GMEM_MOVEABLE, static_cast<DWORD>(kGrowth * kEntryBytes));
    if (handle == 0) {
        return false;
    }
    const win16::FarPtr memory = win16::GlobalLock(handle);
    if (memory == 0) {
        win16::GlobalFree(handle);
        return false;
    }
    // The state changes only once both steps have worked, so a failed first allocation leaves the
    // handle zero and GrowTable starts afresh next time.
    state.tableHandle = handle;
    state.table = memory;
    return true;
}

bool ReAllocateTable() {
    BridgeState& state = bridge();
    // Sizes are 16-bit signed numbers: past 1,630 entries the size wraps negative.
    const auto bytes = static_cast<std::int16_t>((state.capacity + kGrowth) * kEntryBytes);
    if (bytes < 0) {
        return false;
    }
    // The lock is given up before the block is re-allocated, and the address is cleared because
    // the block may move; LockedTable fetches the new one.
    if (state.table != 0) {
        win16::GlobalUnlock(state.tableHandle);
        state.table = 0;
    }
    const win16::HGLOBAL grown =
        win16::GlobalReAlloc(state.tableHandle, static_cast<DWORD>(bytes), win16::GMEM_MOVEABLE);
    // A zero result leaves the old block in place, so its handle is kept and the table is locked
    // again even though the growth is reported as failed.
    if (grown != 0) {
        state.tableHandle = grown;
    }
    return LockedTable() != 0 && grown != 0;
}

}  // namespace

bool GrowTable() {
    BridgeState& state = bridge();
    const bool grown = state.tableHandle == 0 ? AllocateTable() : ReAllocateTable();
    if (grown) {
        state.capacity = static_cast<std::int16_t>(state.capacity + kGrowth);
    }
    return grown;
}

std::int16_t AppendBinding(const ProcBinding& entry) {
    BridgeState& state = bridge();
    const std::int16_t index = state.bindingCount;
    BYTE* bytes = EntryBytes(index);
    WriteLittleEndian32(bytes + 0, entry.module);
    WriteLittleEndian32(bytes + 4, entry.routine);
    WriteLittleEndian32(bytes + 8, entry.pointerMask);
    WriteLittleEndian32(bytes + 12, entry.windowMask);
    WriteLittleEndian32(bytes + 16, entry.argumentCount);
    state.bindingCount = static_cast<std::int16_t>(index + 1);
    return index;
}

std::optional<ProcBinding> ReadBinding(std::int32_t index) {
    const BridgeState& state = bridge();
    if (index < 0 || index >= state.bindingCount || LockedTable() == 0) {
        return std::nullopt;
    }
    const BYTE* bytes = EntryBytes(static_cast<std::int16_t>(index));
    return ProcBinding{ReadLittleEndian32(bytes + 0), ReadLittleEndian32(bytes + 4),
                       ReadLittleEndian32(bytes + 8), ReadLittleEndian32(bytes + 12),
                       ReadLittleEndian32(bytes + 16)};
}

void FreeTable() {
    BridgeState& state = bridge();
    if (state.tableHandle != 0) {
        if (state.table != 0) {
            win16::GlobalUnlock(state.tableHandle);
        }
        win16::GlobalFree(state.tableHandle);
    }
    state.table = 0;
    state.tableHandle = 0;
    state.bindingCount = 0;
    state.capacity = 0;
}

}  // namespace tray::detail
