#include "hpgl/HpglRewriter.h"

#include <array>
#include <cstring>
#include <tuple>
#include <utility>

#include "BlockScan.h"
#include "Transitions.h"

namespace hpgl {
namespace {

// One view per byte value, so that Step can hand out its input without storing it.
constexpr std::array<char, 256> kEveryByte = [] {
    std::array<char, 256> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(i);
    }
    return bytes;
}();

// After each replacement the output lies three bytes further ahead of the input, or, where it
// is made in place, a few bytes behind it. memcpy's string-move instruction runs many times
// slower on some processors when the destination is a little ahead of the source within a
// page, so runs are copied with plain vector moves, each group of them loaded before it is
// stored, which also moves a run to a place that overlaps it from the front.
[[gnu::always_inline]] inline void CopyRun(char* to, const char* from, std::size_t length) {
#if defined(__SSE2__)
    for (; length >= 64; length -= 64, from += 64, to += 64) {
        const auto* source = reinterpret_cast<const __m128i*>(from);
        auto* target = reinterpret_cast<__m128i*>(to);
        const __m128i a = _mm_loadu_si128(source);
        const __m128i b = _mm_loadu_si128(source + 1);
        const __m128i c = _mm_loadu_si128(source + 2);
        const __m128i d = _mm_loadu_si128(source + 3);
        _mm_storeu_si128(target, a);
        _mm_storeu_si128(target + 1, b);
        _mm_storeu_si128(target + 2, c);
        _mm_storeu_si128(target + 3, d);
    }
#endif
    if (length != 0) {
        std::memmove(to, from, length);
    }
}

// Copies the input to the output in runs, breaking a run only where a comma is replaced.
class Emitter {
public:
    Emitter(const char* in, char* out) : run_(in), out_(out) {}

    void ReplaceAt(const char* comma) {
        CopyUpTo(comma);
        std::memcpy(out_, HpglRewriter::kReplacement.data(), HpglRewriter::kReplacement.size());
        out_ += HpglRewriter::kReplacement.size();
        run_ = comma + 1;
    }

    char* Finish(const char* end) {
        CopyUpTo(end);
        return out_;
    }

private:
    void CopyUpTo(const char* at) {
        const auto length = static_cast<std::size_t>(at - run_);
        CopyRun(out_, run_, length);
        out_ += length;
        run_ = at;
    }

    const char* run_;
    char* out_;
};

#if defined(HPGL_WIDE_VECTORS)
bool UseWideVectors() {
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}

template <class Sink>
[[HPGL_WIDE_TARGET]] void ScanWide(HpglRewriter::State& state, std::uint16_t& count,
                                   std::span<const char> in, Sink& sink) {
    block_scan::Scan<block_scan::WideLanes>(state, count, in, sink);
}

[[HPGL_WIDE_TARGET]] std::size_t SkipShortListsWide(std::span<const char> in) {
    return block_scan::SkipShortLists<block_scan::WideLanes>(in);
}
#endif

template <class Sink>
void ScanWithBestLanes(HpglRewriter::State& state, std::uint16_t& count, std::span<const char> in,
                       Sink& sink) {
#if defined(HPGL_WIDE_VECTORS)
    if (UseWideVectors()) {
        ScanWide(state, count, in, sink);
        return;
    }
#endif
    block_scan::Scan<block_scan::NarrowLanes>(state, count, in, sink);
}

std::size_t SkipShortListsWithBestLanes(std::span<const char> in) {
#if defined(HPGL_WIDE_VECTORS)
    if (UseWideVectors()) {
        return SkipShortListsWide(in);
    }
#endif
#if defined(__SSE2__)
    return block_scan::SkipShortLists<block_scan::NarrowLanes>(in);
#else
    return 0;
#endif
}

// Entering a list end in the state AfterP or else Idle leaves what the stream's own state would:
// InList and Idle end the same at a list end.
HpglRewriter::State StateBeforeListEnd(const char* end) {
    return transitions::Fold(static_cast<std::uint8_t>(end[-1])) == 'P'
               ? HpglRewriter::State::AfterP
               : HpglRewriter::State::Idle;
}

// The same as ScanWithBestLanes, but the lists after the first list end that SkipShortLists
// passes take only its quicker scan.
template <class Sink>
void ScanPassingShortLists(HpglRewriter::State& state, std::uint16_t& count,
                           std::span<const char> in, Sink& sink) {
    const std::size_t first =
        in.size() < 2 ? in.size() : block_scan::FirstListEnd(in.subspan(1)) + 1;
    ScanWithBestLanes(state, count, in.first(first), sink);
    if (first == in.size()) {
        return;
    }
    const std::size_t from = first + SkipShortListsWithBestLanes(in.subspan(first));
    if (from != first) {
        state = StateBeforeListEnd(in.data() + from);
    }
    ScanWithBestLanes(state, count, in.subspan(from), sink);
}

struct Recorder {
    void ReplaceAt(const char* comma) { offsets[found++] = static_cast<std::size_t>(comma - in); }

    const char* in;
    std::size_t* offsets;
    std::size_t found = 0;
};

}  // namespace

void HpglRewriter::Start() {
    state_ = State::Idle;
    commaCount_ = 0;
}

std::string_view HpglRewriter::Step(char c) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (transitions::Advance(state_, commaCount_, byte)) {
        return kReplacement;
    }
    return {&kEveryByte[byte], 1};
}

namespace {

// An emitter that has copied what comes before the last replaced comma of `in` to `out`, with
// "PUPD" in place of each of them, and is left to copy the rest.
Emitter EmitUpToTheLastReplacement(const char* in, std::span<const std::size_t> replaced,
                                   char* out) {
    Emitter emitter(in, out);
    for (const std::size_t comma : replaced) {
        emitter.ReplaceAt(in + comma);
    }
    return emitter;
}

// The output made in the chunk's own buffer, so that it can be written in one piece: the bytes
// up to the last replaced comma move towards the front, into the room that the caller leaves
// free right before the chunk, and the rest stays where it is.
std::span<char> ReplaceInPlace(std::span<char> chunk, std::span<const std::size_t> replaced) {
    const std::size_t room = HpglRewriter::HeadroomFor(replaced.size());
    char* const start = chunk.data() - room;
    EmitUpToTheLastReplacement(chunk.data(), replaced, start);
    return {start, chunk.size() + room};
}

}  // namespace

std::size_t HpglRewriter::ReplaceInto(std::span<const char> chunk,
                                      std::span<const std::size_t> replaced, char* out) {
    Emitter emitter = EmitUpToTheLastReplacement(chunk.data(), replaced, out);
    return static_cast<std::size_t>(emitter.Finish(chunk.data() + chunk.size()) - out);
}

std::size_t HpglRewriter::FindReplacements(std::span<const char> in, std::size_t* offsets) {
    Recorder recorder{in.data(), offsets};
    ScanPassingShortLists(state_, commaCount_, in, recorder);
    return recorder.found;
}

namespace {

// Rewrites the part of a chunk from its first list end on in place, as it is scanned. Nothing
// moves while no comma is replaced, which is the common case; at the first one the bytes
// before that part move `room` bytes towards the front, out of its way, and from there on its
// output follows them, never ahead of the input still to be scanned.
class AheadEmitter {
public:
    AheadEmitter(char* chunk, std::size_t aheadFrom, std::size_t room)
        : chunk_(chunk), aheadFrom_(aheadFrom), room_(room), emitter_(chunk, chunk) {}

    void ReplaceAt(const char* comma) {
        if (found == 0) {
            CopyRun(chunk_ - room_, chunk_, aheadFrom_);
            emitter_ = Emitter(chunk_ + aheadFrom_, chunk_ + aheadFrom_ - room_);
        }
        emitter_.ReplaceAt(comma);
        ++found;
    }

    // Where the bytes before the part lie now, and where its output ends.
    std::pair<char*, char*> Finish(char* end) {
        if (found == 0) {
            return {chunk_, end};
        }
        return {chunk_ - room_, emitter_.Finish(end)};
    }

    std::size_t found = 0;

private:
    char* const chunk_;
    const std::size_t aheadFrom_;
    const std::size_t room_;
    Emitter emitter_;
};

}  // namespace

HpglRewriter::Ahead HpglRewriter::RewriteAhead(std::span<char> chunk) {
    char* const end = chunk.data() + chunk.size();
    Ahead ahead{.aheadFrom = chunk.size(), .size = chunk.size(), .front = chunk.data(), .end = end};
    if (chunk.size() < 2) {
        return ahead;
    }
    ahead.aheadFrom = block_scan::FirstListEnd(chunk.subspan(1)) + 1;
    if (ahead.aheadFrom == chunk.size()) {
        return ahead;
    }
    const std::size_t from =
        ahead.aheadFrom + SkipShortListsWithBestLanes(chunk.subspan(ahead.aheadFrom));
    ahead.state = StateBeforeListEnd(chunk.data() + from);
    AheadEmitter emitter(chunk.data(), ahead.aheadFrom, HeadroomFor(MaxReplacements(chunk.size())));
    ScanWithBestLanes(ahead.state, ahead.commaCount, chunk.subspan(from), emitter);
    std::tie(ahead.front, ahead.end) = emitter.Finish(end);
    ahead.found = emitter.found;
    return ahead;
}

std::size_t HpglRewriter::Join(const Ahead& ahead, std::size_t* offsets) {
    Recorder recorder{ahead.front, offsets};
    ScanWithBestLanes(state_, commaCount_, {ahead.front, ahead.aheadFrom}, recorder);
    if (ahead.aheadFrom < ahead.size) {
        state_ = ahead.state;
        commaCount_ = ahead.commaCount;
    }
    return recorder.found;
}

std::span<char> HpglRewriter::Output(const Ahead& ahead, std::span<const std::size_t> replaced) {
    const std::span<char> front = ReplaceInPlace({ahead.front, ahead.aheadFrom}, replaced);
    return {front.data(), static_cast<std::size_t>(ahead.end - front.data())};
}

}  // namespace hpgl
