#pragma once

// How long the printing layer waits for the scheduler: a tray click must not hang on a print
// server that has stopped answering or answers without end.

#include <chrono>

namespace printing {

using Clock = std::chrono::steady_clock;

// The question at start, whether a scheduler answers at all.
inline constexpr std::chrono::milliseconds kConnectWithin{500};
inline constexpr std::chrono::milliseconds kAnswerWithin{750};

// All the CUPS work of one event (a click's listing, a choice's listing and change), so that
// the menu opens within 2 s and a choice ends within 3 s whatever the server does.
inline constexpr std::chrono::milliseconds kEventBudget{1500};
// A choice of a printer found on the network also waits for the scheduler to make its queue,
// which takes up to about 1.7 s: counted from the event's start, that choice's work ends
// within this, still within the 3 s of a choice.
inline constexpr std::chrono::milliseconds kQueueChoiceBudget{2500};
// A connection whose answer still trickles in at the end of the budget is cut this much
// later: a silent one is given up at the end itself and kept, to hear whether it wakes.
inline constexpr std::chrono::milliseconds kCutAfterBudget{200};

}  // namespace printing
