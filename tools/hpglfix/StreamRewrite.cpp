#include "StreamRewrite.h"

#include <sched.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "hpgl/HpglRewriter.h"

namespace hpglfix {
namespace {

using hpgl::HpglRewriter;

constexpr std::size_t kMaxReplacements = HpglRewriter::MaxReplacements(kChunkSize);

// A chunk's output is made in its buffer, growing towards the front: one write of one piece
// costs the kernel much less than a write of many small ones. The chunk itself starts on a
// page, because copies from the kernel into a buffer that does not start on a cache line run
// several times slower on some processors.
constexpr std::size_t kPage = 4096;
constexpr std::size_t kHeadroom = kPage;
static_assert(HpglRewriter::HeadroomFor(kMaxReplacements) <= kHeadroom);
static_assert(kChunkSize % kPage == 0);

constexpr std::size_t kMostWorkers = 2;

// How long a thread watches for its turn before it goes to sleep: about what reading or
// writing one chunk takes, so that in a steady stream nobody sleeps, and waking a sleeping
// thread, which takes much longer, is left for a stream that stalls.
constexpr auto kWatchFor = std::chrono::microseconds(50);

struct FreeBuffer {
    void operator()(char* buffer) const { std::free(buffer); }
};

std::unique_ptr<char, FreeBuffer> AllocatePages(std::size_t size) {
    void* buffer = std::aligned_alloc(kPage, size);
    if (buffer == nullptr) {
        throw std::bad_alloc();
    }
    return std::unique_ptr<char, FreeBuffer>(static_cast<char*>(buffer));
}

[[noreturn]] void Fail(std::string_view action, Stream stream, int error) {
    throw StreamError("cannot " + std::string(action) + " " + std::string(stream.name) + ": " +
                      std::strerror(error));
}

std::size_t ReadSome(Stream in, char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(in.fd, buffer, size);
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            Fail("read", in, errno);
        }
    }
}

inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// One thread is enough where the process may run on one processor only.
std::size_t WorkersForThisMachine() {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (::sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) == 1) {
        return 1;
    }
    return kMostWorkers;
}

// A chunk of the stream in a worker's buffer, with the commas to replace in it.
struct Chunk {
    char* data = nullptr;
    std::size_t size = 0;
    std::size_t found = 0;
    std::array<std::size_t, kMaxReplacements> replaced{};

    std::string_view Output() {
        const std::span<char> output =
            HpglRewriter::ReplaceInPlace({data, size}, {replaced.data(), found});
        return {output.data(), output.size()};
    }
};

}  // namespace

// The workers take the chunks of the stream in turn, each reading, scanning and writing its
// own: a buffer then stays with one processor from the read to the write, which costs much
// less than handing it to another. Only the order is shared: the chunks are read, scanned
// (the rewriter's state runs from each into the next) and written one after the other, so a
// worker waits for its turn at each of the three steps.
struct StreamRewriter::Turns {
    // The counts of chunks read, scanned and written so far in the stream.
    enum Step { kRead, kScan, kWrite, kSteps };

    Turns()
        : workers(WorkersForThisMachine()),
          memory(AllocatePages(workers * (kHeadroom + kChunkSize))) {
        for (std::size_t i = 0; i < workers; ++i) {
            chunks[i].data = memory.get() + i * (kHeadroom + kChunkSize) + kHeadroom;
        }
    }

    void Start() {
        for (auto& done : steps) {
            done.store(0);
        }
        end.store(kNoEnd);
        stopped.store(false);
        replacements = 0;
        rewriter.Start();
    }

    bool MyTurn(Step step, std::uint64_t chunk) const {
        return stopped.load() || chunk >= end.load() || steps[step].load() == chunk;
    }

    // Returns once chunk `chunk` may take `step`, or there is no more to do.
    void AwaitTurn(Step step, std::uint64_t chunk) {
        const auto until = std::chrono::steady_clock::now() + kWatchFor;
        while (!MyTurn(step, chunk)) {
            if (std::chrono::steady_clock::now() >= until) {
                std::unique_lock lock(mutex);
                ++sleepers;
                turnTaken.wait(lock, [&] { return MyTurn(step, chunk); });
                --sleepers;
                return;
            }
            for (int i = 0; i < 32; ++i) {
                Pause();
            }
        }
    }

    void Wake() {
        if (sleepers.load() > 0) {
            const std::lock_guard lock(mutex);
            turnTaken.notify_all();
        }
    }

    void Finish(Step step, std::uint64_t chunk) {
        steps[step].store(chunk + 1);
        Wake();
    }

    void Stop() {
        stopped.store(true);
        Wake();
    }

    bool Going(std::uint64_t chunk) const { return !stopped.load() && chunk < end.load(); }

    void Work(std::size_t worker, Stream in, Stream out) {
        Chunk& mine = chunks[worker];
        for (std::uint64_t chunk = worker;; chunk += workers) {
            AwaitTurn(kRead, chunk);
            if (!Going(chunk)) {
                return;
            }
            mine.size = ReadSome(in, mine.data, kChunkSize);
            if (mine.size == 0) {
                end.store(chunk);
            }
            Finish(kRead, chunk);
            if (mine.size == 0) {
                return;
            }
            AwaitTurn(kScan, chunk);
            if (stopped.load()) {
                return;
            }
            mine.found = rewriter.FindReplacements({mine.data, mine.size}, mine.replaced.data());
            replacements += mine.found;
            Finish(kScan, chunk);
            AwaitTurn(kWrite, chunk);
            if (stopped.load()) {
                return;
            }
            WriteAll(out, mine.Output());
            Finish(kWrite, chunk);
        }
    }

    static constexpr std::uint64_t kNoEnd = ~std::uint64_t{0};

    const std::size_t workers;
    std::unique_ptr<char, FreeBuffer> memory;
    std::array<Chunk, kMostWorkers> chunks;
    // Taken by one worker at a time, in the order of the scan turns.
    HpglRewriter rewriter;
    std::uint64_t replacements = 0;

    std::array<std::atomic<std::uint64_t>, kSteps> steps{};
    // The chunk at which the input ended.
    std::atomic<std::uint64_t> end{kNoEnd};
    // A worker failed, so the others stop too.
    std::atomic<bool> stopped{false};

    std::mutex mutex;
    std::condition_variable turnTaken;
    std::atomic<int> sleepers{0};
};

StreamRewriter::StreamRewriter() : turns_(std::make_unique<Turns>()) {}

StreamRewriter::~StreamRewriter() = default;

std::uint64_t StreamRewriter::Rewrite(Stream in, Stream out) {
    Turns& turns = *turns_;
    turns.Start();
    std::array<std::exception_ptr, kMostWorkers> errors{};
    const auto work = [&](std::size_t worker) {
        try {
            turns.Work(worker, in, out);
        } catch (...) {
            errors[worker] = std::current_exception();
            turns.Stop();
        }
    };
    std::vector<std::thread> helpers;
    for (std::size_t worker = 1; worker < turns.workers; ++worker) {
        helpers.emplace_back(work, worker);
    }
    work(0);
    for (std::thread& helper : helpers) {
        helper.join();
    }
    for (const std::exception_ptr& error : errors) {
        if (error) {
            std::rethrow_exception(error);
        }
    }
    return turns.replacements;
}

std::uint64_t StreamRewriter::CountReplacements(Stream in, Count count) {
    Turns& turns = *turns_;
    turns.Start();
    Chunk& chunk = turns.chunks[0];
    std::uint64_t replacements = 0;
    while ((chunk.size = ReadSome(in, chunk.data, kChunkSize)) > 0) {
        replacements +=
            turns.rewriter.FindReplacements({chunk.data, chunk.size}, chunk.replaced.data());
        if (count == Count::UpToTheFirst && replacements > 0) {
            return 1;
        }
    }
    return replacements;
}

void WriteAll(Stream out, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t put = ::write(out.fd, bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put < 0) {
            Fail("write", out, errno);
        }
        // A write that stores nothing leaves no room to go on.
        if (put == 0) {
            Fail("write", out, ENOSPC);
        }
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
}

}  // namespace hpglfix
