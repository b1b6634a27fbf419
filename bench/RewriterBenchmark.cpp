// Step, one byte at a time, against the batch entries on the same in-memory HPGL, with a
// plain copy of the buffer as the floor.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "HpglGenerator.h"
#include "hpgl/HpglRewriter.h"

namespace {

constexpr std::size_t kInputSize = 16 * 1024 * 1024;
constexpr std::size_t kChunk = 64 * 1024;

const std::string& Input() {
    static const std::string input = [] {
        std::string text;
        hpgl::bench::HpglGenerator(7).AppendUpTo(text, kInputSize);
        return text;
    }();
    return input;
}

void BM_Step(benchmark::State& state) {
    const std::string& input = Input();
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
        benchmark::DoNotOptimize(o);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}
BENCHMARK(BM_Step);

void BM_Rewrite(benchmark::State& state) {
    const std::string& input = Input();
    std::vector<char> out(hpgl::HpglRewriter::kMaxGrowth * kChunk);
    hpgl::HpglRewriter rewriter;
    for (auto _ : state) {
        rewriter.Start();
        for (std::size_t at = 0; at < input.size(); at += kChunk) {
            const std::size_t size = std::min(kChunk, input.size() - at);
            benchmark::DoNotOptimize(rewriter.Rewrite({input.data() + at, size}, out.data()));
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}
BENCHMARK(BM_Rewrite);

void BM_FindReplacements(benchmark::State& state) {
    const std::string& input = Input();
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
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}
BENCHMARK(BM_FindReplacements);

void BM_Copy(benchmark::State& state) {
    const std::string& input = Input();
    std::vector<char> out(kChunk);
    for (auto _ : state) {
        for (std::size_t at = 0; at < input.size(); at += kChunk) {
            const std::size_t size = std::min(kChunk, input.size() - at);
            std::memcpy(out.data(), input.data() + at, size);
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}
BENCHMARK(BM_Copy);

}  // namespace

BENCHMARK_MAIN();
