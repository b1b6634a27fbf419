#pragma once

// The batch scan: the same transitions as Advance, applied to whole 64-byte blocks through
// bit masks where the processor has vector instructions. A sink is told about every comma to
// be replaced, in order, through ReplaceAt(const char* comma).

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// HPGL_NARROW_VECTORS_ONLY leaves the 32-byte path out of the build, so that a build of the
// tests covers the 16-byte path on any processor.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(HPGL_NARROW_VECTORS_ONLY)
#include <immintrin.h>
#define HPGL_WIDE_VECTORS
#endif

#include "Transitions.h"

namespace hpgl::block_scan {

using transitions::Advance;
using transitions::Fold;
using transitions::State;

#if defined(__SSE2__)

constexpr std::size_t kBlock = 64;

[[gnu::always_inline]] inline std::uint64_t Mask(__m128i matches, unsigned lane) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(matches)))
           << (16 * lane);
}

struct ListClasses {
    std::uint64_t ends = 0;
    std::uint64_t commas = 0;
};

[[gnu::always_inline]] inline ListClasses ClassifyForList(const char* block) {
    const __m128i semicolon = _mm_set1_epi8(';');
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i aboveAt = _mm_set1_epi8('@' + 1);
    ListClasses classes;
    for (unsigned lane = 0; lane < kBlock / 16; ++lane) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * lane));
        const __m128i high = _mm_cmpeq_epi8(_mm_max_epu8(v, aboveAt), v);
        classes.ends |= Mask(_mm_or_si128(high, _mm_cmpeq_epi8(v, semicolon)), lane);
        classes.commas |= Mask(_mm_cmpeq_epi8(v, comma), lane);
    }
    return classes;
}

// Setting bit 5 folds exactly the two cases of a letter onto its lower case.
[[gnu::always_inline]] inline std::uint64_t FindLetterP(const char* block) {
    const __m128i caseBit = _mm_set1_epi8(0x20);
    const __m128i p = _mm_set1_epi8('p');
    std::uint64_t found = 0;
    for (unsigned lane = 0; lane < kBlock / 16; ++lane) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * lane));
        found |= Mask(_mm_cmpeq_epi8(_mm_or_si128(v, caseBit), p), lane);
    }
    return found;
}

// Inside a list almost every stretch holds digits, commas and line ends only. SkipPlainList
// skips such stretches as long as the count stays below the limit, adding their commas to
// `count`, and returns the first byte not skipped. It comes in two widths: 16-byte vectors,
// which every x86-64 processor has, and 32-byte ones for processors with AVX2.
struct NarrowLanes {
    [[gnu::always_inline]] static const char* SkipPlainList(const char* p, const char* end,
                                                            std::uint16_t& count) {
        constexpr std::size_t kStretch = 2 * kBlock;
        const __m128i semicolon = _mm_set1_epi8(';');
        const __m128i comma = _mm_set1_epi8(',');
        const __m128i aboveAt = _mm_set1_epi8('@' + 1);
        const __m128i zero = _mm_setzero_si128();
        while (static_cast<std::size_t>(end - p) >= kStretch) {
            __m128i highest = zero;
            __m128i semicolons = zero;
            __m128i commas = zero;
            for (std::size_t lane = 0; lane < kStretch / 16; ++lane) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * lane));
                highest = _mm_max_epu8(highest, v);
                semicolons = _mm_or_si128(semicolons, _mm_cmpeq_epi8(v, semicolon));
                // A match is -1 in its byte, so subtracting counts it; at most 8 per byte.
                commas = _mm_sub_epi8(commas, _mm_cmpeq_epi8(v, comma));
            }
            const __m128i ends =
                _mm_or_si128(semicolons, _mm_cmpeq_epi8(_mm_max_epu8(highest, aboveAt), highest));
            if (_mm_movemask_epi8(ends) != 0) {
                break;
            }
            const __m128i sums = _mm_sad_epu8(commas, zero);
            const auto counted = static_cast<unsigned>(_mm_cvtsi128_si32(sums) +
                                                       _mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
            if (count + counted >= HpglRewriter::kCommasPerList) {
                break;
            }
            count = static_cast<std::uint16_t>(count + counted);
            p += kStretch;
        }
        return p;
    }
};

#if defined(HPGL_WIDE_VECTORS)

struct WideLanes {
    [[gnu::target("avx2")]] static const char* SkipPlainList(const char* p, const char* end,
                                                             std::uint16_t& count) {
        constexpr std::size_t kStretch = 2 * kBlock;
        const __m256i semicolon = _mm256_set1_epi8(';');
        const __m256i comma = _mm256_set1_epi8(',');
        const __m256i aboveAt = _mm256_set1_epi8('@' + 1);
        const __m256i zero = _mm256_setzero_si256();
        while (static_cast<std::size_t>(end - p) >= kStretch) {
            __m256i highest = zero;
            __m256i semicolons = zero;
            __m256i commas = zero;
            for (std::size_t lane = 0; lane < kStretch / 32; ++lane) {
                const __m256i v =
                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * lane));
                highest = _mm256_max_epu8(highest, v);
                semicolons = _mm256_or_si256(semicolons, _mm256_cmpeq_epi8(v, semicolon));
                commas = _mm256_sub_epi8(commas, _mm256_cmpeq_epi8(v, comma));
            }
            const __m256i ends = _mm256_or_si256(
                semicolons, _mm256_cmpeq_epi8(_mm256_max_epu8(highest, aboveAt), highest));
            if (_mm256_movemask_epi8(ends) != 0) {
                break;
            }
            const __m256i sums = _mm256_sad_epu8(commas, zero);
            const __m128i halves =
                _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
            const auto counted = static_cast<unsigned>(
                _mm_cvtsi128_si32(halves) + _mm_cvtsi128_si32(_mm_srli_si128(halves, 8)));
            if (count + counted >= HpglRewriter::kCommasPerList) {
                break;
            }
            count = static_cast<std::uint16_t>(count + counted);
            p += kStretch;
        }
        return p;
    }
};

#endif

[[gnu::always_inline]] inline unsigned IndexOfSetBit(std::uint64_t bits, unsigned skipped) {
    for (unsigned i = 0; i < skipped; ++i) {
        bits &= bits - 1;
    }
    return static_cast<unsigned>(std::countr_zero(bits));
}

// One block, its events found through bit masks instead of a branch per byte.
template <class Sink>
[[gnu::always_inline]] inline void AdvanceBlock(State& state, std::uint16_t& count,
                                                const char* block, Sink& sink) {
    const ListClasses classes = ClassifyForList(block);
    std::uint64_t letterP = 0;
    bool haveLetterP = false;
    unsigned at = 0;
    while (at < kBlock) {
        const std::uint64_t fromAt = ~std::uint64_t{0} << at;
        switch (state) {
            case State::InList: {
                const std::uint64_t ends = classes.ends & fromAt;
                const std::uint64_t beforeEnd = ends == 0 ? ~std::uint64_t{0} : (ends & -ends) - 1;
                const std::uint64_t commas = classes.commas & fromAt & beforeEnd;
                const auto counted = static_cast<unsigned>(std::popcount(commas));
                const auto missing = static_cast<unsigned>(HpglRewriter::kCommasPerList - count);
                if (counted >= missing) {
                    const unsigned comma = IndexOfSetBit(commas, missing - 1);
                    sink.ReplaceAt(block + comma);
                    count = 0;
                    at = comma + 1;
                } else if (ends == 0) {
                    count = static_cast<std::uint16_t>(count + counted);
                    at = kBlock;
                } else {
                    count = static_cast<std::uint16_t>(count + counted);
                    const auto end = static_cast<unsigned>(std::countr_zero(ends));
                    state = Fold(static_cast<std::uint8_t>(block[end])) == 'P' ? State::AfterP
                                                                               : State::Idle;
                    at = end + 1;
                }
                break;
            }
            case State::Idle: {
                if (!haveLetterP) {
                    letterP = FindLetterP(block);
                    haveLetterP = true;
                }
                const std::uint64_t next = letterP & fromAt;
                if (next == 0) {
                    at = kBlock;
                } else {
                    state = State::AfterP;
                    at = static_cast<unsigned>(std::countr_zero(next)) + 1;
                }
                break;
            }
            case State::AfterP:
                Advance(state, count, static_cast<std::uint8_t>(block[at]));
                ++at;
                break;
        }
    }
}

#else

// Without vector instructions every byte takes the one-byte path.
struct NarrowLanes {};

#endif

// Whole blocks first, then the bytes that do not fill a block one at a time.
template <class Lanes, class Sink>
[[gnu::always_inline]] inline void Scan(State& state, std::uint16_t& count,
                                        std::span<const char> in, Sink& sink) {
    State s = state;
    std::uint16_t n = count;
    const char* p = in.data();
    const char* const end = p + in.size();
#if defined(__SSE2__)
    while (static_cast<std::size_t>(end - p) >= kBlock) {
        if (s == State::InList) {
            p = Lanes::SkipPlainList(p, end, n);
            if (static_cast<std::size_t>(end - p) < kBlock) {
                break;
            }
        }
        AdvanceBlock(s, n, p, sink);
        p += kBlock;
    }
#endif
    for (; p != end; ++p) {
        if (Advance(s, n, static_cast<std::uint8_t>(*p))) {
            sink.ReplaceAt(p);
        }
    }
    state = s;
    count = n;
}

}  // namespace hpgl::block_scan
