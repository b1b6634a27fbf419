// Step, one byte at a time, against the batch entries on the same in-memory HPGL of both kinds
// of plot, with a plain copy of the buffer as the floor.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "HpglGenerator.h"
#include "hpgl/HpglRewriter.h"

namespace {

using hpgl::bench::PlotKind;

constexpr std::size_t kInputSize = 16 * 1024 * 1024;
constexpr std::size_t kChunk = 128 * 1024;

// Both inputs are generated on the first call, whichever is asked for, and then shared by the
// benchmarks, which call this before their timed loops. The argument indexes the array directly,
// so it must be 0 or 1.
const std::string& Input(const benchmark::State& state) {
    static const std::string inputs[] = {
        [] {
            std::string text;
            hpgl::bench::HpglGenerator(PlotKind::LongLists, 7).AppendUpTo(text, kInputSize);
            return text;
        }(),
        [] {
            std::string text;
            hpgl::bench::HpglGenerator(PlotKind::ShortLines, 7).AppendUpTo(text, kInputSize);
            return text;
        }(),
    };
    return inputs[state.range(0)];
}

// Called after the timed loop, when the iteration count is final. It counts input bytes, not the
// longer output, so the throughputs of the benchmarks compare directly. The cast relies on
// PlotKind's values following the order of the array in Input.
void Label(benchmark::State& state, const std::string& input) {
    state.SetLabel(std::string(NameOf(static_cast<PlotKind>(state.range(0)))));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}

void BM_Step(benchmark::State& state) {
    const std::string& input = Input(state);
    // One Step returns at most 4 bytes, so four times the input holds any output and the loop
    // needs no bounds check.
    std::vector<char> out(hpgl::HpglRewriter::kMaxGrowth * input.size());
    hpgl::HpglRewriter rewriter;
    for (auto _ : state) {
        rewriter.Start();
        char* o = out.data();
        for (const char c : input) {
            const std::string_view piece = rewriter.Step(c);
            std::memcpy(o, piece.data(), piece.size());
            o += piece.size();
        }
        // Without this and the clobber below, the compiler could drop the copies, as nothing reads
        // the output.
        benchmark::DoNotOptimize(o);
        benchmark::ClobberMemory();
    }
    Label(state, input);
}

void BM_ReplaceInto(benchmark::State& state) {
    const std::string& input = Input(state);
    std::vector<std::size_t> offsets(hpgl::HpglRewriter::MaxReplacements(kChunk));
    // For a chunk of 131072 bytes there are at most 131072 / 1000 + 1 = 132 replacements, each
    // adding 3 bytes, which makes 131468 bytes.
    std::vector<char> out(hpgl::HpglRewriter::MaxOutput(kChunk));
    hpgl::HpglRewriter rewriter;
    for (auto _ : state) {
        // Once per pass and not per chunk: a list may run across a chunk boundary, and its comma
        // count has to carry over.
        rewriter.Start();
        for (std::size_t at = 0; at < input.size(); at += kChunk) {
            const std::span<const char> chunk(input.data() + at,
                                              std::min(kChunk, input.size() - at));
            const std::size_t found = rewriter.FindReplacements(chunk, offsets.data());
            benchmark::DoNotOptimize(
                hpgl::HpglRewriter::ReplaceInto(chunk, {offsets.data(), found}, out.data()));
            benchmark::ClobberMemory();
        }
    }
    Label(state, input);
}

// The scan alone, with the same chunks as BM_ReplaceInto, so the difference between the two is the
// cost of making the output.
void BM_FindReplacements(benchmark::State& state) {
    const std::string& input = Input(state);
    std::vector<std::size_t> offsets(hpgl::HpglRewriter::MaxReplacements(kChunk));
    hpgl::HpglRewriter rewriter;
    for (auto _ : state) {
        rewriter.Start();
        for (std::size_t at = 0; at < input.size(); at += kChunk) {
            const std::size_t size = std::min(kChunk, input.size() - at);
            benchmark::DoNotOptimize(
                rewriter.FindReplacements({input.data() + at, size}, offsets.data()));
            benchmark::ClobberMemory();
        }
    }
    Label(state, input);
}

// Copies into one chunk-sized buffer over and over, as BM_ReplaceInto does, so that both write to
// a similarly small stretch of memory.
void BM_Copy(benchmark::State& state) {
    const std::string& input = Input(state);
    std::vector<char> out(kChunk);
    for (auto _ : state) {
        for (std::size_t at = 0; at < input.size(); at += kChunk) {
            const std::size_t size = std::min(kChunk, input.size() - at);
            std::memcpy(out.data(), input.data() + at, size);
            benchmark::ClobberMemory();
        }
    }
    Label(state, input);
}

// 0: long lists, 1: short lines.
BENCHMARK(BM_Step)->Arg(0)->Arg(1);
BENCHMARK(BM_ReplaceInto)->Arg(0)->Arg(1);
BENCHMARK(BM_FindReplacements)->Arg(0)->Arg(1);
BENCHMARK(BM_Copy)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
