#pragma once

// The global memory blocks, by handle; each is one segment of the selector table.

#include <map>

#include "win16/Types.h"

namespace win16::detail {

struct Block {
    WORD selector = 0;
    bool moveable = false;
    int locks = 0;
};

using GlobalBlocks = std::map<HGLOBAL, Block>;

GlobalBlocks& globalBlocks();

}  // namespace win16::detail
