#pragma once

// The rewriter between two file descriptors at the speed of a plain copy. Two threads take
// turns: while one writes a chunk, the other reads and scans the next, each in a buffer of its
// own, in which the chunk is scanned and rewritten, to be written from there in one piece.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string_view>

namespace hpglfix {

// Large enough that the system calls, the hand-overs between the threads and the file
// system's work per write do not show beside the copying; small enough that a chunk mostly
// stays in its processor's cache from the read to the write, and the whole program under
// 2 MiB.
constexpr std::size_t kChunkSize = 384 * 1024;

// A failed read; the message names the stream and the system's reason. A failed write is a
// files::WriteError.
class StreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An open file descriptor and the name it goes by in messages.
struct Stream {
    int fd;
    std::string_view name;
};

enum class Count { All, UpToTheFirst };

class StreamRewriter {
public:
    StreamRewriter();
    StreamRewriter(const StreamRewriter&) = delete;
    StreamRewriter& operator=(const StreamRewriter&) = delete;
    ~StreamRewriter();

    // Rewrites everything `in` delivers until its end onto `out`. Returns the number of
    // commas replaced.
    std::uint64_t Rewrite(Stream in, Stream out);

    // Reads `in` to its end, or only up to the first comma to be replaced, and returns how many
    // commas a rewrite would replace (at most 1 with Count::UpToTheFirst).
    std::uint64_t CountReplacements(Stream in, Count count);

private:
    struct Workers;
    std::unique_ptr<Workers> workers_;
};

}  // namespace hpglfix
