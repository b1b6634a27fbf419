#pragma once

// The batch scan: the same transitions as Advance, applied to whole 64-byte blocks through
// bit masks where the processor has vector instructions. A sink is told about every comma to
// be replaced, in order, through ReplaceAt(const char* comma).
//
// Why masks suffice: a P always leaves the state AfterP, so a list opens exactly at a D, A or
// R right after a P. Every such opener is itself a list end (a letter), and so is the P before
// it, so lists never overlap: each one covers the bytes after its opener up to and including
// the next end. Adding the opener bits, moved up by one, to the mask of bytes that are no end
// sets off a carry that runs through exactly those bytes; the carry out of the block is a list
// still open. A list that opens in a block gathers fewer than 64 commas in it, so only the
// list carried in from the block before can reach 1000, at most once per block.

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
using transitions::State;

#if defined(__SSE2__)

constexpr std::size_t kBlock = 64;

// Bit i stands for byte i of a block.
struct BlockMasks {
    std::uint64_t p = 0;        // P or p
    std::uint64_t openers = 0;  // D, A or R of either case
    std::uint64_t ends = 0;     // ';' and every byte above '@'
    std::uint64_t commas = 0;
};

[[gnu::always_inline]] inline std::uint64_t Mask(__m128i matches, unsigned lane) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(matches)))
           << (16 * lane);
}

// 16 bytes, which every x86-64 processor has.
namespace narrow {

struct Bytes {
    static constexpr std::size_t kSize = 16;
    [[gnu::always_inline]] static Bytes Load(const char* at) {
        return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(at))};
    }
    [[gnu::always_inline]] static Bytes Splat(char c) { return {_mm_set1_epi8(c)}; }
    [[gnu::always_inline]] static Bytes Zero() { return {_mm_setzero_si128()}; }
    __m128i v;
};
[[gnu::always_inline]] inline Bytes Max(Bytes a, Bytes b) {
    return {_mm_max_epu8(a.v, b.v)};
}
[[gnu::always_inline]] inline Bytes operator|(Bytes a, Bytes b) {
    return {_mm_or_si128(a.v, b.v)};
}
[[gnu::always_inline]] inline Bytes operator-(Bytes a, Bytes b) {
    return {_mm_sub_epi8(a.v, b.v)};
}
[[gnu::always_inline]] inline Bytes operator==(Bytes a, Bytes b) {
    return {_mm_cmpeq_epi8(a.v, b.v)};
}
[[gnu::always_inline]] inline bool AnySet(Bytes a) {
    return _mm_movemask_epi8(a.v) != 0;
}
[[gnu::always_inline]] inline unsigned SumOfBytes(Bytes a) {
    const __m128i sums = _mm_sad_epu8(a.v, _mm_setzero_si128());
    return static_cast<unsigned>(_mm_cvtsi128_si32(sums) +
                                 _mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
}

#include "SkipPlainList.h"

}  // namespace narrow

struct NarrowLanes {
    // Setting bit 5 folds exactly the two cases of a letter onto its lower case.
    [[gnu::always_inline]] static BlockMasks Classify(const char* block) {
        const __m128i caseBit = _mm_set1_epi8(0x20);
        const __m128i p = _mm_set1_epi8('p');
        const __m128i d = _mm_set1_epi8('d');
        const __m128i a = _mm_set1_epi8('a');
        const __m128i r = _mm_set1_epi8('r');
        const __m128i semicolon = _mm_set1_epi8(';');
        const __m128i comma = _mm_set1_epi8(',');
        const __m128i aboveAt = _mm_set1_epi8('@' + 1);
        BlockMasks masks;
        for (unsigned lane = 0; lane < kBlock / 16; ++lane) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * lane));
            const __m128i folded = _mm_or_si128(v, caseBit);
            const __m128i high = _mm_cmpeq_epi8(_mm_max_epu8(v, aboveAt), v);
            masks.p |= Mask(_mm_cmpeq_epi8(folded, p), lane);
            masks.openers |= Mask(
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(folded, d), _mm_cmpeq_epi8(folded, a)),
                             _mm_cmpeq_epi8(folded, r)),
                lane);
            masks.ends |= Mask(_mm_or_si128(high, _mm_cmpeq_epi8(v, semicolon)), lane);
            masks.commas |= Mask(_mm_cmpeq_epi8(v, comma), lane);
        }
        return masks;
    }

    // Only the ends, which is all that SkipShortLists needs.
    [[gnu::always_inline]] static std::uint64_t Ends(const char* block) {
        const __m128i semicolon = _mm_set1_epi8(';');
        const __m128i aboveAt = _mm_set1_epi8('@' + 1);
        std::uint64_t ends = 0;
        for (unsigned lane = 0; lane < kBlock / 16; ++lane) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * lane));
            const __m128i high = _mm_cmpeq_epi8(_mm_max_epu8(v, aboveAt), v);
            ends |= Mask(_mm_or_si128(high, _mm_cmpeq_epi8(v, semicolon)), lane);
        }
        return ends;
    }

    [[gnu::always_inline]] static const char* SkipPlainList(const char* p, const char* end,
                                                            std::uint16_t& count) {
        return narrow::SkipPlainList(p, end, count);
    }
};

#if defined(HPGL_WIDE_VECTORS)

// The wide path is built for processors with AVX2, so that its 16-byte parts gain the
// three-operand instruction forms and the bit instructions of the same processors too.
#define HPGL_WIDE_TARGET gnu::target("arch=x86-64-v3")
#define HPGL_WIDE_INLINE HPGL_WIDE_TARGET, gnu::always_inline

[[HPGL_WIDE_INLINE]] inline std::uint64_t Mask(__m256i low, __m256i high) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(low))) |
           static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(high))) << 32;
}

[[HPGL_WIDE_INLINE]] inline __m256i ListEnd(__m256i v) {
    const __m256i aboveAt = _mm256_set1_epi8('@' + 1);
    return _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_max_epu8(v, aboveAt), v),
                           _mm256_cmpeq_epi8(v, _mm256_set1_epi8(';')));
}

// P, D, A and R folded differ in their low four bits, so one table lookup by those bits and
// one comparison find all four letters.
[[HPGL_WIDE_INLINE]] inline __m256i CommandLetter(__m256i folded) {
    const __m256i letters =
        _mm256_setr_epi8('p', 'a', 'r', 0, 'd', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'p', 'a', 'r', 0,
                         'd', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    return _mm256_cmpeq_epi8(_mm256_shuffle_epi8(letters, folded), folded);
}

// 32 bytes, for processors with AVX2.
#pragma GCC push_options
#pragma GCC target("arch=x86-64-v3")
namespace wide {

struct Bytes {
    static constexpr std::size_t kSize = 32;
    [[gnu::always_inline]] static Bytes Load(const char* at) {
        return {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at))};
    }
    [[gnu::always_inline]] static Bytes Splat(char c) { return {_mm256_set1_epi8(c)}; }
    [[gnu::always_inline]] static Bytes Zero() { return {_mm256_setzero_si256()}; }
    __m256i v;
};
[[gnu::always_inline]] inline Bytes Max(Bytes a, Bytes b) {
    return {_mm256_max_epu8(a.v, b.v)};
}
[[gnu::always_inline]] inline Bytes operator|(Bytes a, Bytes b) {
    return {_mm256_or_si256(a.v, b.v)};
}
[[gnu::always_inline]] inline Bytes operator-(Bytes a, Bytes b) {
    return {_mm256_sub_epi8(a.v, b.v)};
}
[[gnu::always_inline]] inline Bytes operator==(Bytes a, Bytes b) {
    return {_mm256_cmpeq_epi8(a.v, b.v)};
}
[[gnu::always_inline]] inline bool AnySet(Bytes a) {
    return _mm256_movemask_epi8(a.v) != 0;
}
[[gnu::always_inline]] inline unsigned SumOfBytes(Bytes a) {
    const __m256i sums = _mm256_sad_epu8(a.v, _mm256_setzero_si256());
    const __m128i halves =
        _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
    return static_cast<unsigned>(_mm_cvtsi128_si32(halves) +
                                 _mm_cvtsi128_si32(_mm_srli_si128(halves, 8)));
}

#include "SkipPlainList.h"

}  // namespace wide
#pragma GCC pop_options

struct WideLanes {
    [[HPGL_WIDE_TARGET]] static BlockMasks Classify(const char* block) {
        const __m256i caseBit = _mm256_set1_epi8(0x20);
        const __m256i p = _mm256_set1_epi8('p');
        const __m256i comma = _mm256_set1_epi8(',');
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32));
        const __m256i lowFolded = _mm256_or_si256(low, caseBit);
        const __m256i highFolded = _mm256_or_si256(high, caseBit);
        BlockMasks masks;
        masks.p = Mask(_mm256_cmpeq_epi8(lowFolded, p), _mm256_cmpeq_epi8(highFolded, p));
        masks.openers = Mask(CommandLetter(lowFolded), CommandLetter(highFolded)) & ~masks.p;
        masks.ends = Mask(ListEnd(low), ListEnd(high));
        masks.commas = Mask(_mm256_cmpeq_epi8(low, comma), _mm256_cmpeq_epi8(high, comma));
        return masks;
    }

    [[HPGL_WIDE_TARGET]] static std::uint64_t Ends(const char* block) {
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32));
        return Mask(ListEnd(low), ListEnd(high));
    }

    [[HPGL_WIDE_TARGET]] static const char* SkipPlainList(const char* p, const char* end,
                                                          std::uint16_t& count) {
        return wide::SkipPlainList(p, end, count);
    }
};

#endif

[[gnu::always_inline]] inline unsigned IndexOfSetBit(std::uint64_t bits, unsigned skipped) {
    for (unsigned i = 0; i < skipped; ++i) {
        bits &= bits - 1;
    }
    return static_cast<unsigned>(std::countr_zero(bits));
}

// The state between blocks: whether the last byte was a P (AfterP), whether a list runs on
// into the next block (InList), and the commas counted. At most one of the two flags is set.
// A list that ran through a whole block is likely to run on much further, which is when
// skipping plain stretches pays.
struct Carry {
    std::uint64_t afterP = 0;
    std::uint64_t inList = 0;
    std::uint16_t count = 0;
    bool longList = false;
};

// One block without a branch on its bytes: the only branch taken now and then is the one that
// replaces a comma.
template <class Sink>
[[gnu::always_inline]] inline void AdvanceBlock(Carry& carry, const BlockMasks& masks,
                                                const char* block, Sink& sink) {
    const std::uint64_t openers = masks.openers & ((masks.p << 1) | carry.afterP);
    const std::uint64_t plain = ~masks.ends;
    std::uint64_t sum = 0;
    const bool overflowed = __builtin_add_overflow(plain, openers << 1, &sum);
    const bool carried = __builtin_add_overflow(sum, carry.inList, &sum);
    const std::uint64_t listCommas = (sum ^ plain) & masks.commas;

    // The list carried in covers the block up to its first end, or all of it.
    const std::uint64_t firstEnd = masks.ends & -masks.ends;
    const std::uint64_t carriedList = (firstEnd ^ (firstEnd - 1)) & -carry.inList;
    const std::uint64_t carriedCommas = listCommas & carriedList;
    unsigned count = carry.count + static_cast<unsigned>(std::popcount(carriedCommas));
    if (count >= HpglRewriter::kCommasPerList) [[unlikely]] {
        const unsigned missing = HpglRewriter::kCommasPerList - carry.count;
        sink.ReplaceAt(block + IndexOfSetBit(carriedCommas, missing - 1));
        count -= HpglRewriter::kCommasPerList;
    }
    // The last list opened in the block counts the commas after its opener. Whether there is
    // one differs from block to block, so both counts are made and one is taken by a mask: a
    // branch here would be mispredicted all the time on plots of short lines. (Bit 0 stands in
    // for a missing opener, whose count is not taken.)
    const auto highest = static_cast<unsigned>(std::countl_zero(openers | 1));
    const std::uint64_t aboveLastOpener = (~std::uint64_t{0} << (63 - highest)) << 1;
    const auto lastListCount = static_cast<unsigned>(std::popcount(listCommas & aboveLastOpener));
    const unsigned opened = 0u - static_cast<unsigned>(openers != 0);
    carry.count = static_cast<std::uint16_t>((lastListCount & opened) | (count & ~opened));
    carry.inList = static_cast<std::uint64_t>(overflowed || carried) | (openers >> 63);
    carry.longList = carry.inList != 0 && masks.ends == 0;
    carry.afterP = masks.p >> 63;
}

#else

// Without vector instructions every byte takes the one-byte path.
struct NarrowLanes {};

#endif

#if defined(__SSE2__)

// Skips the lists at the front of `in`, which begins with a list end, as long as none of them
// can reach the limit, and returns the index of the list end from which the whole scan must go
// on. A list lies between two ends, so a list of 1000 commas spans more than 1000 bytes without
// an end, and with them at least 14 whole blocks. So the ends alone tell where such a list may
// begin: at the last end before 14 blocks without one. On plots of short lines this costs a
// fraction of the whole scan.
template <class Lanes>
[[gnu::always_inline]] inline std::size_t SkipShortLists(std::span<const char> in) {
    constexpr unsigned kBlocksOfALongList = (HpglRewriter::kCommasPerList - kBlock + 1) / kBlock;
    static_assert(kBlocksOfALongList == 14);
    std::size_t lastWithEnd = 0;
    unsigned withoutEnd = 0;
    for (std::size_t at = 0; in.size() - at >= kBlock && withoutEnd < kBlocksOfALongList;
         at += kBlock) {
        if (Lanes::Ends(in.data() + at) != 0) {
            lastWithEnd = at;
            withoutEnd = 0;
        } else {
            ++withoutEnd;
        }
    }
    if (in.size() < kBlock) {
        return 0;
    }
    const std::uint64_t ends = Lanes::Ends(in.data() + lastWithEnd);
    return lastWithEnd + static_cast<std::size_t>(63 - std::countl_zero(ends));
}

#endif

// The index of the first list end in `in`, or its size where there is none.
inline std::size_t FirstListEnd(std::span<const char> in) {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i semicolon = _mm_set1_epi8(';');
    const __m128i aboveAt = _mm_set1_epi8('@' + 1);
    for (; in.size() - i >= 16; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in.data() + i));
        const __m128i ends =
            _mm_or_si128(_mm_cmpeq_epi8(_mm_max_epu8(v, aboveAt), v), _mm_cmpeq_epi8(v, semicolon));
        const auto found = static_cast<unsigned>(_mm_movemask_epi8(ends));
        if (found != 0) {
            return i + static_cast<std::size_t>(std::countr_zero(found));
        }
    }
#endif
    for (; i < in.size(); ++i) {
        if (transitions::EndsList(static_cast<std::uint8_t>(in[i]))) {
            return i;
        }
    }
    return in.size();
}

// Whole blocks first, then the bytes that do not fill a block one at a time.
template <class Lanes, class Sink>
[[gnu::always_inline]] inline void Scan(State& state, std::uint16_t& count,
                                        std::span<const char> in, Sink& sink) {
    const char* p = in.data();
    const char* const end = p + in.size();
#if defined(__SSE2__)
    if (static_cast<std::size_t>(end - p) >= kBlock) {
        Carry carry{state == State::AfterP, state == State::InList, count, state == State::InList};
        while (static_cast<std::size_t>(end - p) >= kBlock) {
            if (carry.longList) {
                p = Lanes::SkipPlainList(p, end, carry.count);
                if (static_cast<std::size_t>(end - p) < kBlock) {
                    break;
                }
            }
            AdvanceBlock(carry, Lanes::Classify(p), p, sink);
            p += kBlock;
        }
        state =
            carry.inList != 0 ? State::InList : (carry.afterP != 0 ? State::AfterP : State::Idle);
        count = carry.count;
    }
#endif
    State s = state;
    std::uint16_t n = count;
    for (; p != end; ++p) {
        if (Advance(s, n, static_cast<std::uint8_t>(*p))) {
            sink.ReplaceAt(p);
        }
    }
    state = s;
    count = n;
}

}  // namespace hpgl::block_scan
