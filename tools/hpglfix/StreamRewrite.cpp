#include "StreamRewrite.h"

#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "files/PagePlacement.h"
#include "files/WriteAll.h"
#include "hpgl/HpglRewriter.h"

namespace hpglfix {
namespace {

using hpgl::HpglRewriter;

constexpr std::size_t kMaxReplacements = HpglRewriter::MaxReplacements(kChunkSize);

// A chunk's output is made in its buffer, growing towards the front: one write of one piece
// costs the kernel much less than a write of many small ones, and a copy made while the bytes
// are being scanned costs much less than a pass of its own. Where in its page the chunk is
// read depends on where its output goes (files::AlignmentShift), so a buffer has a page of
// room for that as well.
constexpr std::size_t kPage = files::kPageSize;
constexpr std::size_t kHeadroom = kPage;
static_assert(HpglRewriter::AheadRoom(kChunkSize) <= kHeadroom);
constexpr std::size_t kBufferSize = kHeadroom + kPage + kChunkSize;

// Where in a buffer to read a chunk that lies at `input` in its file and whose output is
// expected at `output`: so that the output lies as the file's pages do, unless that puts the
// read itself close behind the input's pages, which a little distance from both avoids. An
// output that grows in the part rewritten ahead begins the rewriter's room further towards the
// front, well clear of the slow case too.
std::size_t ReadPlace(const char* buffer, std::uint64_t input, std::uint64_t output) {
    const auto room = reinterpret_cast<std::uintptr_t>(buffer + kHeadroom);
    std::uint64_t shift = files::AlignmentShift(room, output);
    const std::uint64_t readAhead = (room + shift - input) % kPage;
    if (readAhead != 0 && readAhead < files::kCloseAhead) {
        shift = (shift + kPage - 2 * files::kCloseAhead) % kPage;
    }
    return kHeadroom + shift;
}

constexpr std::size_t kMostWorkers = 2;

// About what reading a chunk from the page cache takes.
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

// Reads `size` bytes at `at`, fewer only where the file ends.
std::size_t ReadAt(Stream in, char* buffer, std::size_t size, std::uint64_t at) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t read = ::pread(in.fd, buffer + got, size - got, static_cast<off_t>(at + got));
        if (read == 0) {
            break;
        }
        if (read < 0) {
            if (errno != EINTR) {
                Fail("read", in, errno);
            }
            continue;
        }
        got += static_cast<std::size_t>(read);
    }
    return got;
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
    if (::sched_getaffinity(0, sizeof cpus, &cpus) != 0) {
        return kMostWorkers;
    }
    return std::min<std::size_t>(kMostWorkers, static_cast<std::size_t>(CPU_COUNT(&cpus)));
}

// A chunk of the stream in a worker's buffer, with the commas to replace in it.
struct Chunk {
    char* buffer = nullptr;
    char* data = nullptr;
    std::size_t size = 0;
    HpglRewriter::Ahead ahead;
    // The commas to replace before the part rewritten ahead.
    std::size_t joined = 0;
    std::array<std::size_t, kMaxReplacements> replaced{};

    std::string_view Output() {
        const std::span<char> output = HpglRewriter::Output(ahead, {replaced.data(), joined});
        return {output.data(), output.size()};
    }
};

}  // namespace

// The worker threads and what they share. Each worker reads, scans and writes its own chunks,
// so that a buffer stays with one processor from the read to the write. They share only the
// order: chunks are read (from a regular file, only their places are taken in turn), joined to
// the rewriter's state and written one after the other, so a worker waits for its turn at each
// of the three steps. Most of a chunk is rewritten before its turn to join
// (HpglRewriter::RewriteAhead).
struct StreamRewriter::Workers {
    // The counts of chunks read, scanned and written so far in the stream.
    enum Step { kRead, kScan, kWrite, kSteps };

    Workers() : count(WorkersForThisMachine()), memory(AllocatePages(count * kBufferSize)) {
        for (std::size_t i = 0; i < count; ++i) {
            chunks[i].buffer = memory.get() + i * kBufferSize;
            chunks[i].data = chunks[i].buffer + kHeadroom;
        }
    }

    // Where the input and the output begin, as far as they are files. A regular file is read
    // at known places, so that the workers read at the same time.
    void Start(Stream in, Stream out) {
        Start();
        inputStart = PositionOf(in);
        inputPosition = inputStart;
        outputStart = PositionOf(out);
        struct stat status {};
        readAtPlaces = ::fstat(in.fd, &status) == 0 && S_ISREG(status.st_mode) &&
                       ::lseek(in.fd, 0, SEEK_CUR) >= 0;
    }

    // A file read at places is left where the stream's reads would have left it.
    void LeaveInputAtItsEnd(Stream in) const {
        if (readAtPlaces) {
            ::lseek(in.fd, static_cast<off_t>(inputStart + consumed), SEEK_SET);
        }
    }

    static std::uint64_t PositionOf(Stream stream) {
        const off_t at = ::lseek(stream.fd, 0, SEEK_CUR);
        return at < 0 ? 0 : static_cast<std::uint64_t>(at);
    }

    void Start() {
        for (auto& done : steps) {
            done.store(0);
        }
        end.store(kNoEnd);
        stopped.store(false);
        grown.store(0);
        consumed = 0;
        replacements = 0;
        rewriter.Start();
    }

    bool MyTurn(Step step, std::uint64_t chunk) const {
        return stopped.load() || chunk >= end.load() || steps[step].load() == chunk;
    }

    // Returns once chunk `chunk` may take `step`, or there is no more to do. The turn to write
    // comes when the other worker's write ends, which takes long, so the worker sleeps at once:
    // watching would cost as much processor time as the writes. A turn to read or join comes
    // soon or at once; waking from sleep would then take longer than the wait.
    void AwaitTurn(Step step, std::uint64_t chunk) {
        if (step != kWrite) {
            const auto until = std::chrono::steady_clock::now() + kWatchFor;
            while (!MyTurn(step, chunk) && std::chrono::steady_clock::now() < until) {
                Pause();
            }
        }
        for (;;) {
            const std::uint32_t seen = changes.load();
            if (MyTurn(step, chunk)) {
                return;
            }
            changes.wait(seen);
        }
    }

    void Wake() {
        changes.fetch_add(1);
        changes.notify_all();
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

    // The first chunk that the input does not reach; a later chunk may find the input's end
    // first, as they are read at the same time.
    void EndBefore(std::uint64_t chunk) {
        std::uint64_t known = end.load();
        while (chunk < known && !end.compare_exchange_weak(known, chunk)) {
        }
    }

    // Returns whether the chunk holds any of the input.
    bool Read(Chunk& mine, std::uint64_t chunk, Stream in) {
        const std::uint64_t at = inputPosition;
        const std::uint64_t expectedOutput =
            outputStart + at + grown.load(std::memory_order_relaxed);
        mine.data = mine.buffer + ReadPlace(mine.buffer, at, expectedOutput);
        if (readAtPlaces) {
            inputPosition += kChunkSize;
            Finish(kRead, chunk);
            mine.size = ReadAt(in, mine.data, kChunkSize, at);
            if (mine.size < kChunkSize) {
                EndBefore(mine.size == 0 ? chunk : chunk + 1);
                Wake();
            }
            return mine.size != 0;
        }
        mine.size = ReadSome(in, mine.data, kChunkSize);
        inputPosition += mine.size;
        if (mine.size == 0) {
            end.store(chunk);
        }
        Finish(kRead, chunk);
        return mine.size != 0;
    }

    void Work(std::size_t worker, Stream in, Stream out) {
        Chunk& mine = chunks[worker];
        for (std::uint64_t chunk = worker;; chunk += count) {
            AwaitTurn(kRead, chunk);
            if (!Going(chunk)) {
                return;
            }
            if (!Read(mine, chunk, in)) {
                return;
            }
            mine.ahead = HpglRewriter::RewriteAhead({mine.data, mine.size});
            AwaitTurn(kScan, chunk);
            if (!Going(chunk)) {
                return;
            }
            mine.joined = rewriter.Join(mine.ahead, mine.replaced.data());
            const std::size_t found = mine.joined + mine.ahead.found;
            replacements += found;
            consumed += mine.size;
            grown.fetch_add(HpglRewriter::HeadroomFor(found), std::memory_order_relaxed);
            Finish(kScan, chunk);
            AwaitTurn(kWrite, chunk);
            if (stopped.load()) {
                return;
            }
            files::WriteAll(out.fd, mine.Output(), out.name);
            Finish(kWrite, chunk);
        }
    }

    static constexpr std::uint64_t kNoEnd = ~std::uint64_t{0};

    const std::size_t count;
    std::unique_ptr<char, FreeBuffer> memory;
    std::array<Chunk, kMostWorkers> chunks;
    // Taken by one worker at a time, in the order of the scan turns.
    HpglRewriter rewriter;
    std::uint64_t replacements = 0;
    std::uint64_t consumed = 0;
    // Taken by one worker at a time, in the order of the read turns: how far the input has been
    // read, and where the input and the output began.
    std::uint64_t inputPosition = 0;
    std::uint64_t inputStart = 0;
    std::uint64_t outputStart = 0;
    bool readAtPlaces = false;
    // How much longer than its input the output has grown, as far as it is scanned.
    std::atomic<std::uint64_t> grown{0};

    std::array<std::atomic<std::uint64_t>, kSteps> steps{};
    // The chunk at which the input ended.
    std::atomic<std::uint64_t> end{kNoEnd};
    // A worker failed, so the others stop too.
    std::atomic<bool> stopped{false};

    // Counts every change of the above, for the waiting worker to sleep on.
    std::atomic<std::uint32_t> changes{0};
};

StreamRewriter::StreamRewriter() : workers_(std::make_unique<Workers>()) {}

StreamRewriter::~StreamRewriter() = default;

std::uint64_t StreamRewriter::Rewrite(Stream in, Stream out) {
    Workers& workers = *workers_;
    workers.Start(in, out);
    std::array<std::exception_ptr, kMostWorkers> errors{};
    const auto work = [&](std::size_t worker) {
        try {
            workers.Work(worker, in, out);
        } catch (...) {
            errors[worker] = std::current_exception();
            workers.Stop();
        }
    };
    std::vector<std::thread> helpers;
    for (std::size_t worker = 1; worker < workers.count; ++worker) {
        helpers.emplace_back(work, worker);
    }
    work(0);
    for (std::thread& helper : helpers) {
        helper.join();
    }
    workers.LeaveInputAtItsEnd(in);
    for (const std::exception_ptr& error : errors) {
        if (error) {
            std::rethrow_exception(error);
        }
    }
    return workers.replacements;
}

std::uint64_t StreamRewriter::CountReplacements(Stream in, Count count) {
    Workers& workers = *workers_;
    workers.Start();
    Chunk& chunk = workers.chunks[0];
    chunk.data = chunk.buffer + kHeadroom;
    std::uint64_t replacements = 0;
    while ((chunk.size = ReadSome(in, chunk.data, kChunkSize)) > 0) {
        replacements +=
            workers.rewriter.FindReplacements({chunk.data, chunk.size}, chunk.replaced.data());
        if (count == Count::UpToTheFirst && replacements > 0) {
            return 1;
        }
    }
    return replacements;
}

}  // namespace hpglfix
