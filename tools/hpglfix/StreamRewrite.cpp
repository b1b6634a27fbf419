#include "StreamRewrite.h"

#include <sys/uio.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string>

#include "hpgl/HpglRewriter.h"

namespace hpglfix {
namespace {

using hpgl::HpglRewriter;

// Large enough that the system calls and the file system's work per write do not show
// beside the copying; small enough to stay in the processor's cache.
constexpr std::size_t kChunk = 256 * 1024;

// The output of a chunk is its runs between replaced commas, with "PUPD" between them.
constexpr std::size_t kMaxReplacements = HpglRewriter::MaxReplacements(kChunk);
constexpr std::size_t kMaxPieces = 2 * kMaxReplacements + 1;
static_assert(kMaxPieces <= IOV_MAX, "one chunk's output must fit one writev");

struct FreeBuffer {
    void operator()(char* buffer) const { std::free(buffer); }
};

// Copies from the kernel into a buffer that does not start on a cache line run several
// times slower on some processors, so the buffer starts on a page.
std::unique_ptr<char, FreeBuffer> AllocatePageAligned(std::size_t size) {
    constexpr std::size_t kPage = 4096;
    void* buffer = std::aligned_alloc(kPage, (size + kPage - 1) / kPage * kPage);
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

// Writes all pieces, resuming after partial writes and interruptions.
void WritePieces(Stream out, std::span<iovec> pieces) {
    while (!pieces.empty()) {
        const ssize_t put = ::writev(out.fd, pieces.data(), static_cast<int>(pieces.size()));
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
        auto left = static_cast<std::size_t>(put);
        while (!pieces.empty() && left >= pieces.front().iov_len) {
            left -= pieces.front().iov_len;
            pieces = pieces.subspan(1);
        }
        if (left > 0) {
            pieces.front().iov_base = static_cast<char*>(pieces.front().iov_base) + left;
            pieces.front().iov_len -= left;
        }
    }
}

}  // namespace

void WriteAll(Stream out, std::string_view bytes) {
    iovec piece{const_cast<char*>(bytes.data()), bytes.size()};
    WritePieces(out, {&piece, bytes.empty() ? 0u : 1u});
}

void RewriteStream(Stream in, Stream out) {
    static constexpr std::string_view kReplacement = HpglRewriter::kReplacement;
    const auto chunk = AllocatePageAligned(kChunk);
    std::array<std::size_t, kMaxReplacements> replaced{};
    std::array<iovec, kMaxPieces> pieces{};
    HpglRewriter rewriter;
    rewriter.Start();
    for (;;) {
        const std::size_t got = ReadSome(in, chunk.get(), kChunk);
        if (got == 0) {
            return;
        }
        const std::size_t found = rewriter.FindReplacements({chunk.get(), got}, replaced.data());
        std::size_t count = 0;
        std::size_t run = 0;
        const auto addRun = [&](std::size_t end) {
            if (end > run) {
                pieces[count++] = {chunk.get() + run, end - run};
            }
        };
        for (std::size_t i = 0; i < found; ++i) {
            addRun(replaced[i]);
            pieces[count++] = {const_cast<char*>(kReplacement.data()), kReplacement.size()};
            run = replaced[i] + 1;
        }
        addRun(got);
        WritePieces(out, {pieces.data(), count});
    }
}

}  // namespace hpglfix
