// hpglfix against its floors, each measured in the same run on the same generated plots:
//
//  - as a filter, against a plain read()+write() loop with hpglfix's buffer size, to a file
//    beside the input and to /dev/null, by wall time and by processor time (user and system,
//    all threads; best of a few runs each, alternating), with hpglfix's peak resident memory;
//  - in place, the HPGL files window's pass (run in vantrel-sim) against `hpglfix FILE`
//    doing the same work, by processor time (user and system, all threads), each on a fresh
//    copy of the plot.
//
//   bench_hpglfix [--dir DIR] [--size MIB] [--runs N] [--keep]
//
// The plots (two kinds: long lists and short lines) are written to DIR, default the current
// folder, and removed at the end unless --keep is given.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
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
#include "StreamRewrite.h"
#include "hpgl/HpglRewriter.h"

extern char** environ;

namespace {

using hpgl::bench::PlotKind;

constexpr std::size_t kMiB = 1024 * 1024;

struct Options {
    std::string dir = ".";
    std::size_t sizeMiB = 512;
    int runs = 5;
    bool keep = false;
};

struct Measurement {
    double seconds = 0;
    double processorSeconds = 0;
    long peakKiB = 0;
};

[[noreturn]] void Die(const std::string& what) {
    std::fprintf(stderr, "bench_hpglfix: %s: %s\n", what.c_str(), std::strerror(errno));
    std::exit(1);
}

int OpenOrDie(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
    if (fd < 0) {
        Die(path);
    }
    return fd;
}

void WriteOrDie(int fd, const char* bytes, std::size_t size, const std::string& path) {
    while (size > 0) {
        const ssize_t put = ::write(fd, bytes, size);
        if (put <= 0) {
            Die(path);
        }
        bytes += put;
        size -= static_cast<std::size_t>(put);
    }
}

void Generate(PlotKind kind, const std::string& path, std::size_t size) {
    const int fd = OpenOrDie(path, O_WRONLY | O_CREAT | O_TRUNC);
    hpgl::bench::HpglGenerator generator(kind, 20240501);
    std::string chunk;
    std::size_t written = 0;
    while (written < size) {
        chunk.clear();
        generator.AppendUpTo(chunk, std::min(kMiB, size - written));
        chunk.resize(std::min(chunk.size(), size - written));
        WriteOrDie(fd, chunk.data(), chunk.size(), path);
        written += chunk.size();
    }
    ::close(fd);
}

void CopyFile(const std::string& from, const std::string& to) {
    const int in = OpenOrDie(from, O_RDONLY);
    const int out = OpenOrDie(to, O_WRONLY | O_CREAT | O_TRUNC);
    std::vector<char> buffer(kMiB);
    for (ssize_t got; (got = ::read(in, buffer.data(), buffer.size())) != 0;) {
        if (got < 0) {
            Die(from);
        }
        WriteOrDie(out, buffer.data(), static_cast<std::size_t>(got), to);
    }
    ::close(in);
    ::close(out);
}

// A command with its standard input and output; empty paths leave them as they are.
struct Command {
    std::vector<std::string> argv;
    std::string input;
    std::string output;
};

double Seconds(const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) * 1e-6;
}

// One run; the clock covers the start of the process to its end as wait4 sees it. Every run
// writes a new output file and starts with nothing left for the disk to write, so that no run
// pays for the truncation or the write-back of an earlier one.
Measurement Time(const Command& command) {
    if (!command.output.empty() && command.output != "/dev/null") {
        ::unlink(command.output.c_str());
    }
    ::sync();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!command.input.empty()) {
        posix_spawn_file_actions_addopen(&actions, 0, command.input.c_str(), O_RDONLY, 0);
    }
    if (!command.output.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, command.output.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    std::vector<char*> argv;
    for (const std::string& arg : command.argv) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    if (const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ)) {
        errno = error;
        Die(argv[0]);
    }
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) < 0) {
        Die("wait4");
    }
    const auto end = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "bench_hpglfix: %s failed (status %d)\n", argv[0], status);
        std::exit(1);
    }
    return {std::chrono::duration<double>(end - start).count(),
            Seconds(usage.ru_utime) + Seconds(usage.ru_stime), usage.ru_maxrss};
}

// Returns false when the other side has gone away.
bool ReadExactly(int fd, void* into, std::size_t size) {
    auto* bytes = static_cast<char*>(into);
    while (size > 0) {
        const ssize_t got = ::read(fd, bytes, size);
        if (got <= 0) {
            return false;
        }
        bytes += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

void WriteExactly(int fd, const void* from, std::size_t size) {
    WriteOrDie(fd, static_cast<const char*>(from), size, "launcher pipe");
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

    ~Launcher() {
        ::close(requests_);
        ::close(replies_);
        ::waitpid(pid_, nullptr, 0);
    }

    Measurement Run(const Command& command) {
        // The command travels as its words, each ended by a NUL: input, output, then argv.
        std::string words = command.input + '\0' + command.output + '\0';
        for (const std::string& arg : command.argv) {
            words += arg + '\0';
        }
        const std::size_t size = words.size();
        WriteExactly(requests_, &size, sizeof size);
        WriteExactly(requests_, words.data(), size);
        Measurement measurement;
        if (!ReadExactly(replies_, &measurement, sizeof measurement)) {
            std::fprintf(stderr, "bench_hpglfix: the launcher has gone\n");
            std::exit(1);
        }
        return measurement;
    }

private:
    static void Serve(int requests, int replies) {
        std::size_t size = 0;
        while (ReadExactly(requests, &size, sizeof size)) {
            std::string words(size, '\0');
            if (!ReadExactly(requests, words.data(), size)) {
                return;
            }
            std::vector<std::string> split;
            for (std::size_t at = 0; at < size;) {
                const std::size_t end = words.find('\0', at);
                split.push_back(words.substr(at, end - at));
                at = end + 1;
            }
            const Command command{{split.begin() + 2, split.end()}, split[0], split[1]};
            const Measurement measurement = Time(command);
            WriteExactly(replies, &measurement, sizeof measurement);
        }
    }

    pid_t pid_ = -1;
    int requests_ = -1;
    int replies_ = -1;
};

// Reads `input` through the rewriter in this process and compares the result with `output`.
bool OutputIsRight(const std::string& input, const std::string& output) {
    const int in = OpenOrDie(input, O_RDONLY);
    const int out = OpenOrDie(output, O_RDONLY);
    hpgl::HpglRewriter rewriter;
    rewriter.Start();
    std::vector<char> chunk(kMiB);
    std::vector<std::size_t> replaced(hpgl::HpglRewriter::MaxReplacements(kMiB));
    std::vector<char> expected(hpgl::HpglRewriter::MaxOutput(kMiB));
    std::vector<char> actual(expected.size());
    bool same = true;
    for (;;) {
        const ssize_t got = ::read(in, chunk.data(), chunk.size());
        if (got < 0) {
            Die(input);
        }
        const std::span<const char> read(chunk.data(), static_cast<std::size_t>(got));
        const std::size_t found = rewriter.FindReplacements(read, replaced.data());
        const std::size_t length =
            hpgl::HpglRewriter::ReplaceInto(read, {replaced.data(), found}, expected.data());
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
            char extra = 0;
            same = ::read(out, &extra, 1) == 0;
            break;
        }
    }
    ::close(in);
    ::close(out);
    return same;
}

Measurement Best(const Measurement& a, const Measurement& b) {
    return {std::min(a.seconds, b.seconds), std::min(a.processorSeconds, b.processorSeconds),
            std::max(a.peakKiB, b.peakKiB)};
}

constexpr Measurement kNone{1e9, 1e9, 0};

double MiB(long kib) {
    return static_cast<double>(kib) / 1024.0;
}

struct Plot {
    PlotKind kind;
    std::string path;
};

// Returns false when hpglfix's output was checked and found wrong.
bool MeasureFilter(Launcher& launcher, const Options& options, const Plot& plot, bool toNull) {
    const std::string output = toNull ? "/dev/null" : options.dir + "/bench-out.hgl";
    const Command floor{
        {BENCH_COPY_LOOP_PATH, std::to_string(hpglfix::kChunkSize)}, plot.path, output};
    const Command hpglfix{{HPGLFIX_PATH}, plot.path, output};
    Measurement best{kNone};
    Measurement bestFloor{kNone};
    for (int run = 0; run < options.runs; ++run) {
        bestFloor = Best(bestFloor, launcher.Run(floor));
        best = Best(best, launcher.Run(hpglfix));
    }
    const bool right = toNull || OutputIsRight(plot.path, output);
    std::printf(
        "  %-11s wall: copy loop %7.4f s  hpglfix %7.4f s  ratio %5.3f   processor: copy loop "
        "%7.4f s  hpglfix %7.4f s  ratio %5.3f   peak %5.2f MiB%s\n",
        std::string(NameOf(plot.kind)).c_str(), bestFloor.seconds, best.seconds,
        best.seconds / bestFloor.seconds, bestFloor.processorSeconds, best.processorSeconds,
        best.processorSeconds / bestFloor.processorSeconds, MiB(best.peakKiB),
        toNull ? "" : (right ? "   output checked" : "   output WRONG"));
    std::fflush(stdout);
    if (!toNull) {
        ::unlink(output.c_str());
    }
    return right;
}

std::string WriteWindowScript(const Options& options, const std::string& target, bool process) {
    const std::string path = options.dir + (process ? "/bench-pass.txt" : "/bench-idle.txt");
    const std::string script =
        "tray click left\nmenu \"Fix HPGL\"\nclick Form2.SelectBtn\nfiles \"" + target + "\"\n" +
        (process ? "click Form2.ProcessBtn\n" : "") + "tray click left\nmenu \"Close\"\n";
    const int fd = OpenOrDie(path, O_WRONLY | O_CREAT | O_TRUNC);
    WriteOrDie(fd, script.data(), script.size(), path);
    ::close(fd);
    return path;
}

// The window's pass against hpglfix in place; the simulator's own start and end, measured on
// the same script without the pass, are taken off the window's figure.
void MeasureInPlace(Launcher& launcher, const Options& options, const Plot& plot) {
    const std::string target = options.dir + "/bench-target.hgl";
    const std::string windows = options.dir + "/bench-windows";
    ::mkdir(windows.c_str(), 0755);
    const std::string exe = options.dir + "/bench-vantrel";
    const auto simulator = [&](const std::string& script) {
        return Command{{VANTREL_SIM_PATH, "--exe", exe, "--windows-dir", windows, "--printers",
                        "file", "--script", script},
                       "/dev/null",
                       "/dev/null"};
    };
    const Command window = simulator(WriteWindowScript(options, target, true));
    const Command idle = simulator(WriteWindowScript(options, target, false));
    const Command hpglfix{{HPGLFIX_PATH, target}, "/dev/null", "/dev/null"};
    Measurement bestWindow{kNone};
    Measurement bestIdle{kNone};
    Measurement bestFloor{kNone};
    for (int run = 0; run < options.runs; ++run) {
        CopyFile(plot.path, target);
        bestFloor = Best(bestFloor, launcher.Run(hpglfix));
        CopyFile(plot.path, target);
        bestWindow = Best(bestWindow, launcher.Run(window));
        bestIdle = Best(bestIdle, launcher.Run(idle));
    }
    const double pass = bestWindow.processorSeconds - bestIdle.processorSeconds;
    std::printf(
        "  %-11s hpglfix FILE %7.4f s   window's pass %7.4f s (%.4f s less %.4f s to start)"
        "   ratio %5.3f\n",
        std::string(NameOf(plot.kind)).c_str(), bestFloor.processorSeconds, pass,
        bestWindow.processorSeconds, bestIdle.processorSeconds, pass / bestFloor.processorSeconds);
    std::fflush(stdout);
    ::unlink(target.c_str());
    ::unlink(window.argv.back().c_str());
    ::unlink(idle.argv.back().c_str());
    ::unlink((exe + ".INI").c_str());
    ::rmdir(windows.c_str());
}

Options Parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--dir" && i + 1 < argc) {
            options.dir = argv[++i];
        } else if (arg == "--size" && i + 1 < argc) {
            options.sizeMiB = std::stoul(argv[++i]);
        } else if (arg == "--runs" && i + 1 < argc) {
            options.runs = std::stoi(argv[++i]);
        } else if (arg == "--keep") {
            options.keep = true;
        } else {
            std::fprintf(stderr,
                         "usage: bench_hpglfix [--dir DIR] [--size MIB] [--runs N] [--keep]\n");
            std::exit(2);
        }
    }
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    Launcher launcher;
    const Options options = Parse(argc, argv);
    std::vector<Plot> plots;
    for (const PlotKind kind : {PlotKind::LongLists, PlotKind::ShortLines}) {
        plots.push_back({kind, options.dir + "/bench-" + std::string(NameOf(kind)) + ".hgl"});
        Generate(kind, plots.back().path, options.sizeMiB * kMiB);
        // Every timed run then finds the input in the page cache.
        launcher.Run(
            {{BENCH_COPY_LOOP_PATH, std::to_string(kMiB)}, plots.back().path, "/dev/null"});
    }
    std::printf("%zu MiB plots, best of %d runs each, buffers of %zu KiB\n", options.sizeMiB,
                options.runs, hpglfix::kChunkSize / 1024);
    bool right = true;
    std::printf("filter to a file beside the input:\n");
    for (const Plot& plot : plots) {
        right = MeasureFilter(launcher, options, plot, false) && right;
    }
    std::printf("filter to /dev/null:\n");
    for (const Plot& plot : plots) {
        MeasureFilter(launcher, options, plot, true);
    }
    std::printf("in place, processor time:\n");
    for (const Plot& plot : plots) {
        MeasureInPlace(launcher, options, plot);
    }
    if (!options.keep) {
        for (const Plot& plot : plots) {
            ::unlink(plot.path.c_str());
        }
    }
    return right ? 0 : 1;
}
