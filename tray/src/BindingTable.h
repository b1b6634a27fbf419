#pragma once

// The binding table: ProcBinding entries one after another in one movable global block that
// stays locked while it exists, grown by ten entries at a time.

#include <cstdint>
#include <optional>

#include "tray/Bridge32.h"

namespace tray::detail {

// Room for ten entries more; false when the block cannot be made, grown or locked, or would
// pass the 16-bit size limit. The entries already stored stay where they were.
bool GrowTable();

// Stores the entry at the index of the binding count, which must be below the capacity, and
// returns that index.
std::int16_t AppendBinding(const ProcBinding& entry);

// nullopt for an index outside the entries in use.
std::optional<ProcBinding> ReadBinding(std::int32_t index);

// Unlocks and frees the block; the table is empty afterwards.
void FreeTable();

}  // namespace tray::detail
