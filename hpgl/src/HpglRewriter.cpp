#include "hpgl/HpglRewriter.h"

#include <algorithm>
#include <array>
#include <cstring>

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

std::size_t HpglRewriter::Rewrite(std::span<const char> in, char* out) {
    Emitter emitter(in.data(), out);
    ScanWithBestLanes(state_, commaCount_, in, emitter);
    return static_cast<std::size_t>(emitter.Finish(in.data() + in.size()) - out);
}

namespace {

// Copies what comes before the last replaced comma of `in` to `out` with "PUPD" in place of
// each of them, and returns where the bytes after the last one go.
char* CopyUpToTheLastReplacement(const char* in, std::span<const std::size_t> replaced, char* out) {
    std::size_t run = 0;
    for (const std::size_t comma : replaced) {
        CopyRun(out, in + run, comma - run);
        out += comma - run;
        std::memcpy(out, HpglRewriter::kReplacement.data(), HpglRewriter::kReplacement.size());
        out += HpglRewriter::kReplacement.size();
        run = comma + 1;
    }
    return out;
}

}  // namespace

std::span<char> HpglRewriter::ReplaceInPlace(std::span<char> chunk,
                                             std::span<const std::size_t> replaced) {
    char* const start = chunk.data() - HeadroomFor(replaced.size());
    CopyUpToTheLastReplacement(chunk.data(), replaced, start);
    return {start, chunk.size() + HeadroomFor(replaced.size())};
}

std::size_t HpglRewriter::ReplaceInto(std::span<const char> chunk,
                                      std::span<const std::size_t> replaced, char* out) {
    char* const rest = CopyUpToTheLastReplacement(chunk.data(), replaced, out);
    const std::size_t done = replaced.empty() ? 0 : replaced.back() + 1;
    CopyRun(rest, chunk.data() + done, chunk.size() - done);
    return chunk.size() + HeadroomFor(replaced.size());
}

std::size_t HpglRewriter::FindReplacements(std::span<const char> in, std::size_t* offsets) {
    Recorder recorder{in.data(), offsets};
    ScanWithBestLanes(state_, commaCount_, in, recorder);
    return recorder.found;
}

HpglRewriter::Ahead HpglRewriter::ScanAhead(std::span<const char> chunk, std::size_t* offsets) {
    Ahead ahead{.settled = chunk.size()};
    if (chunk.size() < 2) {
        return ahead;
    }
    ahead.settled = block_scan::FirstListEnd(chunk.subspan(1)) + 1;
    if (ahead.settled == chunk.size()) {
        return ahead;
    }
    // Entering the list end in the state AfterP or else Idle leaves what the stream's own
    // state would: InList and Idle end the same at a list end.
    ahead.state = transitions::Fold(static_cast<std::uint8_t>(chunk[ahead.settled - 1])) == 'P'
                      ? State::AfterP
                      : State::Idle;
    Recorder recorder{chunk.data(), offsets};
    ScanWithBestLanes(ahead.state, ahead.commaCount, chunk.subspan(ahead.settled), recorder);
    ahead.found = recorder.found;
    return ahead;
}

// The part before the settled one replaces a comma 1000 commas apart after its first, and the
// settled part only after 1000 of its own, so both fit in MaxReplacements(chunk.size()).
std::size_t HpglRewriter::Join(std::span<const char> chunk, const Ahead& ahead,
                               std::size_t* offsets) {
    Recorder recorder{chunk.data(), offsets + ahead.found};
    ScanWithBestLanes(state_, commaCount_, chunk.first(ahead.settled), recorder);
    std::rotate(offsets, offsets + ahead.found, offsets + ahead.found + recorder.found);
    if (ahead.settled < chunk.size()) {
        state_ = ahead.state;
        commaCount_ = ahead.commaCount;
    }
    return ahead.found + recorder.found;
}

}  // namespace hpgl
