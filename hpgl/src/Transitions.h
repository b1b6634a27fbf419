#pragma once

// The rewriter's transitions for one byte, shared by Step and the batch scan.

#include <cstdint>

#include "hpgl/HpglRewriter.h"

namespace hpgl::transitions {

using State = HpglRewriter::State;

constexpr std::uint8_t Fold(std::uint8_t c) {
    return c >= 'a' && c <= 'z' ? static_cast<std::uint8_t>(c - ('a' - 'A')) : c;
}

// Case folding keeps every value above '@' above '@', so the raw byte can be tested too.
constexpr bool EndsList(std::uint8_t u) {
    return u == ';' || u > '@';
}

constexpr bool OpensList(std::uint8_t u) {
    return u == 'D' || u == 'A' || u == 'R';
}

// The list test, the command test and the start test, in this order, each on the state the
// one before it left. Returns whether `c` is the comma to be replaced.
inline bool Advance(State& state, std::uint16_t& count, std::uint8_t c) {
    const std::uint8_t u = Fold(c);
    bool replace = false;
    if (state == State::InList) {
        if (EndsList(u)) {
            state = State::Idle;
        } else if (u == ',') {
            ++count;
            if (count == HpglRewriter::kCommasPerList) {
                replace = true;
                count = 0;
            }
        }
    }
    if (state == State::AfterP) {
        if (OpensList(u)) {
            state = State::InList;
            count = 0;
        } else {
            state = State::Idle;
        }
    }
    if (state == State::Idle && u == 'P') {
        state = State::AfterP;
    }
    return replace;
}

}  // namespace hpgl::transitions
