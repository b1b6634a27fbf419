// Times `hpglfix < input > output` against `cat < input > output` on the same generated
// HPGL file, best of a few runs each, and reports hpglfix's peak resident memory.
//
//   bench_hpglfix [--dir DIR] [--null] [--keep]
//
// The input files are written to DIR (default: the current folder) and the output goes to
// a file beside them, or to /dev/null with --null. --keep leaves the files in place.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "HpglGenerator.h"
#include "hpgl/HpglRewriter.h"

// POSIX leaves this declaration to the program; Time passes it on so that the timed program runs
// in the same environment as its starter.
extern char** environ;

namespace {

constexpr std::size_t kMiB = 1024 * 1024;
constexpr int kRuns = 3;

struct Options {
    std::string dir = ".";
    bool toNull = false;
    bool keep = false;
};

// Travels through the launcher's pipe as raw bytes, so it has to stay trivially copyable: no
// strings, no pointers.
struct Measurement {
    double seconds = 0;
    // Straight from ru_maxrss, which Linux gives in KiB.
    long peakKiB = 0;
};

[[noreturn]] void Die(const std::string& what) {
    std::fprintf(stderr, "bench_hpglfix: %s: %s\n", what.c_str(), std::strerror(errno));
    std::exit(1);
}

int OpenOrDie(const char* path, int flags) {
    // With O_CLOEXEC the timed program doesn't inherit this descriptor itself, only the duplicates
    // that Time makes on 0 and 1, as dup2 clears the flag on the copy.
    const int fd = ::open(path, flags | O_CLOEXEC, 0644);
    if (fd < 0) {
        Die(path);
    }
    return fd;
}

void WriteOrDie(int fd, const std::string& bytes, const std::string& path) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A write may take fewer bytes than offered, so the loop goes on from where the last one
        // stopped.
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put <= 0) {
            Die(path);
        }
        done += static_cast<std::size_t>(put);
    }
}

void Generate(const std::string& path, std::size_t size) {
    const int fd = OpenOrDie(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
    hpgl::bench::HpglGenerator generator(20240501);
    std::string chunk;
    std::size_t written = 0;
    while (written < size) {
        chunk.clear();
        generator.AppendUpTo(chunk, std::min(kMiB, size - written));
        // AppendUpTo may run past the size asked for. While there is room the surplus is kept and
        // counted; only at the end is it cut, so the file is exactly `size` bytes and may stop in
        // the middle of an instruction. With 100 bytes to go and a chunk of 107, the last 7 are
        // dropped.
        chunk.resize(std::min(chunk.size(), size - written));
        WriteOrDie(fd, chunk, path);
        written += chunk.size();
    }
    ::close(fd);
}

// One run of `program` with the input on fd 0 and the output on fd 1; the clock covers the
// start of the process to its end as seen by wait4.
Measurement Time(const char* program, const char* input, const char* output) {
    const int in = OpenOrDie(input, O_RDONLY);
    const int out = OpenOrDie(output, O_WRONLY | O_CREAT | O_TRUNC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in, 0);
    posix_spawn_file_actions_adddup2(&actions, out, 1);
    char* argv[] = {const_cast<char*>(program), nullptr};
    // Both files are already open here, so truncating the previous run's output isn't part of the
    // measured time.
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    // posix_spawnp looks the program up in PATH, which is how plain "cat" is found. It returns its
    // error number instead of setting errno, hence the copy for Die.
    if (const int error = posix_spawnp(&pid, program, &actions, nullptr, argv, environ)) {
        errno = error;
        Die(program);
    }
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) < 0) {
        Die("wait4");
    }
    const auto end = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    ::close(in);
    ::close(out);
    // A failed run has no usable time. In the launcher process this exit closes the reply pipe,
    // and Run in the parent then ends the benchmark too.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "bench_hpglfix: %s failed (status %d)\n", program, status);
        std::exit(1);
    }
    return {std::chrono::duration<double>(end - start).count(), usage.ru_maxrss};
}

// Returns false when the other side has gone away.
bool ReadExactly(int fd, void* into, std::size_t size) {
    auto* bytes = static_cast<char*>(into);
    while (size > 0) {
        const ssize_t got = ::read(fd, bytes, size);
        // Zero is the end of the pipe: every write end has been closed.
        if (got <= 0) {
            return false;
        }
        bytes += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

void WriteExactly(int fd, const void* from, std::size_t size) {
    const auto* bytes = static_cast<const char*>(from);
    while (size > 0) {
        const ssize_t put = ::write(fd, bytes, size);
        if (put <= 0) {
            Die("launcher pipe");
        }
        bytes += put;
        size -= static_cast<std::size_t>(put);
    }
}

// Starts the timed processes from a small process forked before this one grows: the peak
// memory that wait4 reports for a child counts the pages of the process that started it.
class Launcher {
public:
    Launcher() {
        int requests[2];
        int replies[2];
        if (::pipe(requests) != 0 || ::pipe(replies) != 0) {
            Die("pipe");
        }
        pid_ = ::fork();
        if (pid_ < 0) {
            Die("fork");
        }
        // The child never leaves this constructor: it serves until the request pipe closes, then
        // ends by _exit, without exit handlers or flushing stdio buffers copied from the parent.
        // It must close its own copy of the request pipe's write end first, or it would never see
        // the end of that pipe.
        if (pid_ == 0) {
            ::close(requests[1]);
            ::close(replies[0]);
            Serve(requests[0], replies[1]);
            ::_exit(0);
        }
        ::close(requests[0]);
        ::close(replies[1]);
        requests_ = requests[1];
        replies_ = replies[0];
    }

    // The request pipe has to be closed before the wait: that ends the loop in Serve. The other
    // way round, waitpid would block forever.
    ~Launcher() {
        ::close(requests_);
        ::close(replies_);
        ::waitpid(pid_, nullptr, 0);
    }

    Measurement Run(const char* program, const std::string& input, const std::string& output) {
        Request request{};
        // The comparison is >= to leave room for the ending NUL: 1023 characters fit, 1024 don't.
        if (std::strlen(program) >= sizeof request.program ||
            input.size() >= sizeof request.input || output.size() >= sizeof request.output) {
            std::fprintf(stderr, "bench_hpglfix: path too long\n");
            std::exit(1);
        }
        std::strcpy(request.program, program);
        std::strcpy(request.input, input.c_str());
        std::strcpy(request.output, output.c_str());
        WriteExactly(requests_, &request, sizeof request);
        Measurement measurement;
        if (!ReadExactly(replies_, &measurement, sizeof measurement)) {
            std::fprintf(stderr, "bench_hpglfix: the launcher has gone\n");
            std::exit(1);
        }
        return measurement;
    }

private:
    // Fixed arrays make each request the same size, so Serve knows how much to read without a
    // length in front. Both sides are the same program image and agree on the layout.
    struct Request {
        char program[1024];
        char input[1024];
        char output[1024];
    };

    static void Serve(int requests, int replies) {
        Request request{};
        // One reply for each request, sent after the run has ended, so timed runs never overlap.
        while (ReadExactly(requests, &request, sizeof request)) {
            const Measurement measurement = Time(request.program, request.input, request.output);
            WriteExactly(replies, &measurement, sizeof measurement);
        }
    }

    pid_t pid_ = -1;
    // The parent's ends: requests_ is written to, replies_ is read from.
    int requests_ = -1;
    int replies_ = -1;
};

// Reads `input` through the rewriter in this process and compares the result with `output`.
bool OutputIsRight(const std::string& input, const std::string& output) {
    const int in = OpenOrDie(input.c_str(), O_RDONLY);
    const int out = OpenOrDie(output.c_str(), O_RDONLY);
    hpgl::HpglRewriter rewriter;
    rewriter.Start();
    std::vector<char> chunk(kMiB);
    // Room for kMaxGrowth output bytes for each byte of a full input chunk.
    std::vector<char> expected(hpgl::HpglRewriter::kMaxGrowth * kMiB);
    std::vector<char> actual(expected.size());
    bool same = true;
    for (;;) {
        const ssize_t got = ::read(in, chunk.data(), chunk.size());
        if (got < 0) {
            Die(input);
        }
        // At the end of the input, Rewrite is called once more with an empty chunk, and whatever
        // it returns is compared before the loop stops.
        const std::size_t length =
            rewriter.Rewrite({chunk.data(), static_cast<std::size_t>(got)}, expected.data());
        std::size_t have = 0;
        while (have < length) {
            const ssize_t n = ::read(out, actual.data() + have, length - have);
            if (n <= 0) {
                break;
            }
            have += static_cast<std::size_t>(n);
        }
        if (have != length ||
            !std::equal(expected.begin(), expected.begin() + length, actual.begin())) {
            same = false;
            break;
        }
        if (got == 0) {
            // The output must end where the expected bytes end; a single byte more makes it wrong.
            char extra = 0;
            same = ::read(out, &extra, 1) == 0;
            break;
        }
    }
    ::close(in);
    ::close(out);
    return same;
}

// Returns false when hpglfix's output was checked and found wrong.
bool Measure(Launcher& launcher, const Options& options, std::size_t size, const char* label) {
    const std::string input = options.dir + "/bench-" + label + ".hgl";
    const std::string output = options.toNull ? "/dev/null" : options.dir + "/bench-out.hgl";
    Generate(input, size);
    // Every timed run then finds the input in the page cache.
    launcher.Run("cat", input, "/dev/null");

    // The starting time is far above any real run, so the first one replaces it. Times of 0.30,
    // 0.25 and 0.28 s leave 0.25, while for the peak the highest value is kept.
    Measurement cat{1e9, 0};
    Measurement hpglfix{1e9, 0};
    for (int run = 0; run < kRuns; ++run) {
        // The two programs take turns, so a slow spell of the machine tends to touch both. cat
        // must go first: both write the same output file, and the check below needs the one
        // hpglfix left in the last round.
        const Measurement c = launcher.Run("cat", input, output);
        const Measurement h = launcher.Run(HPGLFIX_PATH, input, output);
        cat = {std::min(cat.seconds, c.seconds), std::max(cat.peakKiB, c.peakKiB)};
        hpglfix = {std::min(hpglfix.seconds, h.seconds), std::max(hpglfix.peakKiB, h.peakKiB)};
    }
    const bool right = options.toNull || OutputIsRight(input, output);
    const char* check = options.toNull ? "not checked" : (right ? "checked" : "WRONG");
    std::printf(
        "%-8s cat %8.4f s   hpglfix %8.4f s   ratio %5.2f   peak RSS hpglfix %6.2f MiB"
        " (cat %5.2f MiB)   output %s\n",
        label, cat.seconds, hpglfix.seconds, hpglfix.seconds / cat.seconds,
        static_cast<double>(hpglfix.peakKiB) / 1024.0, static_cast<double>(cat.peakKiB) / 1024.0,
        check);
    // Shows this size's result before the next one starts, even when stdout is a pipe or a file.
    std::fflush(stdout);
    if (!options.keep) {
        ::unlink(input.c_str());
        if (!options.toNull) {
            ::unlink(output.c_str());
        }
    }
    return right;
}

Options Parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A --dir without a value after it falls through to the usage message.
        if (arg == "--dir" && i + 1 < argc) {
            options.dir = argv[++i];
        } else if (arg == "--null") {
            options.toNull = true;
        } else if (arg == "--keep") {
            options.keep = true;
        } else {
            std::fprintf(stderr, "usage: bench_hpglfix [--dir DIR] [--null] [--keep]\n");
            std::exit(2);
        }
    }
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    // Has to come before anything that allocates much or prints, since the child is a copy of this
    // process as it stands here.
    Launcher launcher;
    const Options options = Parse(argc, argv);
    std::printf("hpglfix against cat, best of %d runs each, output to %s\n", kRuns,
                options.toNull ? "/dev/null" : "a file beside the input");
    // Both sizes are measured before the results are combined, so a wrong small output doesn't
    // skip the large run.
    const bool small = Measure(launcher, options, kMiB, "1MiB");
    const bool large = Measure(launcher, options, 512 * kMiB, "512MiB");
    return small && large ? 0 : 1;
}
