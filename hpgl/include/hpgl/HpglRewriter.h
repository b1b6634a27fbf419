#pragma once

// Rewrites an HPGL plot stream so that no PD, PA or PR coordinate list reaches 1000 commas:
// every 1000th comma of such a list becomes "PUPD", which lifts the pen, puts it down again
// and so opens a fresh list. Every other byte is copied unchanged, and nothing is held back,
// so the output of a stream is complete once its last byte has been stepped.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace hpgl {

class HpglRewriter {
public:
    enum class State : std::uint8_t { Idle = 0, AfterP = 1, InList = 2 };

    static constexpr std::uint16_t kCommasPerList = 1000;
    static constexpr std::string_view kReplacement = "PUPD";
    // The most bytes one input byte can turn into.
    static constexpr std::size_t kMaxGrowth = kReplacement.size();

    // Begins a new stream; nothing of the previous stream is kept.
    void Start();

    // Returns the output for one input byte: the byte itself or "PUPD". The view points at
    // constant storage, so it stays valid, and costs only a pointer and a length.
    std::string_view Step(char c);

    // Stores the offsets into `in` of the commas that one Step per byte would turn into "PUPD",
    // in order, and returns how many there are. `offsets` must hold MaxReplacements(in.size())
    // entries. State carries across calls exactly as it does across Steps, so a stream may be
    // split anywhere.
    std::size_t FindReplacements(std::span<const char> in, std::size_t* offsets);
    // The output for a chunk of which FindReplacements found the commas, copied to `out`, which
    // must hold MaxOutput(chunk.size()) bytes. Returns its length.
    static std::size_t ReplaceInto(std::span<const char> chunk,
                                   std::span<const std::size_t> replaced, char* out);

    // A chunk rewritten in its own buffer in steps, so that most of it can be done before the
    // chunks ahead of it in the stream are scanned. From the first list end after a chunk's
    // first byte on, the state no longer depends on what came before: only the byte before a
    // letter tells whether it opens a list. So RewriteAhead rewrites that part on its own;
    // Join, called in the order of the stream, finds the commas to replace before it and
    // leaves the state after the chunk; and Output completes the rewrite, so that the whole
    // output lies in one piece.
    struct Ahead {
        std::size_t aheadFrom = 0;  // where the part rewritten ahead begins; `size` if none
        std::size_t size = 0;
        State state = State::Idle;
        std::uint16_t commaCount = 0;
        std::size_t found = 0;  // the commas replaced in that part
        char* front = nullptr;  // where the bytes before that part lie now
        char* end = nullptr;    // where its output ends
    };
    // The room right before a chunk of `size` bytes that RewriteAhead and Output may take,
    // which the caller leaves free.
    static constexpr std::size_t AheadRoom(std::size_t size) {
        return 2 * HeadroomFor(MaxReplacements(size));
    }
    static Ahead RewriteAhead(std::span<char> chunk);
    // Stores the offsets from ahead.front of the commas to replace before the part rewritten
    // ahead into `offsets`, in order, which must hold MaxReplacements(ahead.size) entries, and
    // returns how many there are.
    std::size_t Join(const Ahead& ahead, std::size_t* offsets);
    // The chunk's whole output, made in its buffer with the commas that Join found.
    static std::span<char> Output(const Ahead& ahead, std::span<const std::size_t> replaced);

    static constexpr std::size_t HeadroomFor(std::size_t replacements) {
        return (kReplacement.size() - 1) * replacements;
    }
    // The most bytes that `size` bytes of input can turn into.
    static constexpr std::size_t MaxOutput(std::size_t size) {
        return size + HeadroomFor(MaxReplacements(size));
    }

    // Every replacement but the first takes 1000 further commas, so `size` bytes hold at
    // most this many.
    static constexpr std::size_t MaxReplacements(std::size_t size) {
        return size / kCommasPerList + 1;
    }

    State state() const { return state_; }
    // Commas counted in the current list since it opened or since the last replacement.
    std::uint16_t commaCount() const { return commaCount_; }

private:
    State state_ = State::Idle;
    std::uint16_t commaCount_ = 0;
};

}  // namespace hpgl
