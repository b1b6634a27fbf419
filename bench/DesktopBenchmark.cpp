// Vantrel on a real X display against the least a Qt 6 tray program can be (MinimalTray.cpp,
// built with it): how long from the start until the tray has taken the icon in, how much
// memory each holds once idle, and how long from a click on the icon until the menu's window
// is mapped. Each figure is the median of the runs, reported with its ratio to the minimal
// program's from the same run.
//
//   bench_desktop [--runs N] [--clicks N] [--idle SECONDS] [--keep] [LABEL=EXECUTABLE ...]
//
// Without LABEL=EXECUTABLE it measures the Vantrel of its own build. It needs a display with
// an XEmbed tray and, for Vantrel's printers, a scheduler (desktop-benchmark starts both).
// Each program runs in a temporary folder of its own, with its output in output.txt there;
// --keep leaves the folders and names them.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "LaunchedProgram.h"
#include "XWatch.h"

namespace bench {
namespace {

// A short splash, and no date icon, which would put the icon into the tray again while it
// is being clicked.
constexpr const char* kSettings =
    "[Time]\r\nSplashTime=10\r\nCheckTime=100\r\nShiftTime=600\r\n\r\n[Options]\r\nDateIcon=0\r\n";

constexpr auto kPatience = std::chrono::seconds(10);
// Less than the time after which a resting pointer brings up the icon's tip.
constexpr auto kPointerRest = std::chrono::milliseconds(100);
// More than a double-click's time, so that no two clicks make one.
constexpr auto kBetweenClicks = std::chrono::milliseconds(600);

struct Program {
    std::string label;
    std::string executable;
};

struct Options {
    int runs = 5;
    int clicks = 10;
    double idleSeconds = 3;
    bool keep = false;
    std::vector<Program> programs;
};

struct Figures {
    double embeddedMs = 0;
    ResidentMemory idle;
    double firstMenuMs = 0;
    std::vector<double> laterMenusMs;
};

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Waits until `fits` takes a change that the server reports; throws naming `what` at the
// deadline.
template <typename Fits>
WindowChange awaitChange(XWatch& x, const std::string& what, Fits fits) {
    const auto deadline = Clock::now() + kPatience;
    while (auto change = x.next(deadline)) {
        if (fits(*change)) {
            return *change;
        }
    }
    throw std::runtime_error("gave up waiting for " + what);
}

void idleFor(XWatch& x, Clock::duration time) {
    const auto until = Clock::now() + time;
    while (x.next(until)) {
    }
}

Figures measure(XWatch& x, const Program& program, const Options& options) {
    std::string pattern = (std::filesystem::temp_directory_path() / "desktop-bench-XXXXXX");
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a folder from " + pattern);
    }
    const std::filesystem::path folder = pattern;
    std::filesystem::create_directories(folder / "windows");
    const std::string name = std::filesystem::path(program.executable).filename().string();
    Figures figures;
    {
        x.drain();
        LaunchedProgram launched(program.executable, folder.string(), {{name + ".INI", kSettings}},
                                 {{"VANTREL_WINDIR", (folder / "windows").string()}});
        const pid_t pid = launched.pid();
        const auto ours = [&](xcb_window_t window) { return x.processOf(window) == pid; };

        const WindowChange embedded =
            awaitChange(x, program.label + "'s icon in the tray", [&](const WindowChange& c) {
                return c.kind == WindowChange::Kind::Reparented && c.parent != x.root() &&
                       ours(c.window);
            });
        figures.embeddedMs = millisecondsBetween(launched.startedAt(), embedded.at);

        idleFor(x, std::chrono::duration_cast<Clock::duration>(
                       std::chrono::duration<double>(options.idleSeconds)));
        figures.idle = launched.resident();

        for (int click = 0; click < options.clicks; ++click) {
            const auto icon = x.placeOf(embedded.window);
            if (!icon) {
                throw std::runtime_error(program.label + "'s icon left the tray");
            }
            x.movePointer(icon->x + icon->width / 2, icon->y + icon->height / 2);
            idleFor(x, kPointerRest);
            x.drain();
            const auto clicked = Clock::now();
            x.clickLeft();
            const WindowChange menu =
                awaitChange(x, program.label + "'s menu", [&](const WindowChange& c) {
                    return c.kind == WindowChange::Kind::Mapped && c.overrideRedirect &&
                           ours(c.window) && !x.isTooltip(c.window);
                });
            const double ms = millisecondsBetween(clicked, menu.at);
            if (click == 0) {
                figures.firstMenuMs = ms;
            } else {
                figures.laterMenusMs.push_back(ms);
            }
            x.pressEscape();
            awaitChange(x, program.label + "'s menu to close", [&](const WindowChange& c) {
                return c.kind == WindowChange::Kind::Unmapped && c.window == menu.window;
            });
            x.movePointer(icon->x - 200, icon->y + 400);
            idleFor(x, kBetweenClicks);
        }
        if (!launched.running()) {
            throw std::runtime_error(program.label + " ended during the run");
        }
    }
    if (options.keep) {
        std::printf("%s: %s\n", program.label.c_str(), folder.c_str());
    } else {
        std::filesystem::remove_all(folder);
    }
    return figures;
}

struct Summary {
    double embeddedMs;
    double residentMiB;
    double anonymousMiB;
    double fileMiB;
    double firstMenuMs;
    double laterMenusMs;
};

Summary summarise(const std::vector<Figures>& runs) {
    std::vector<double> embedded, resident, anonymous, file, first, later;
    for (const Figures& run : runs) {
        embedded.push_back(run.embeddedMs);
        resident.push_back(static_cast<double>(run.idle.totalKiB) / 1024);
        anonymous.push_back(static_cast<double>(run.idle.anonymousKiB) / 1024);
        file.push_back(static_cast<double>(run.idle.fileKiB) / 1024);
        first.push_back(run.firstMenuMs);
        later.insert(later.end(), run.laterMenusMs.begin(), run.laterMenusMs.end());
    }
    return {median(embedded), median(resident), median(anonymous),
            median(file),     median(first),    median(later)};
}

std::string ratio(double value, double floor) {
    char text[16];
    std::snprintf(text, sizeof text, "x%.2f", value / floor);
    return text;
}

void report(const std::vector<Program>& programs,
            const std::vector<std::vector<Figures>>& figures) {
    const Summary floor = summarise(figures[0]);
    std::printf("%-10s %22s %22s %22s %12s %22s %22s\n", "", "start to icon (ms)",
                "resident idle (MiB)", "private idle (MiB)", "file (MiB)", "first menu (ms)",
                "later menus (ms)");
    for (std::size_t i = 0; i < programs.size(); ++i) {
        const Summary s = summarise(figures[i]);
        const auto compared = [&](double value, double base) {
            return i == 0 ? std::string() : ratio(value, base);
        };
        std::printf("%-10s %14.1f %7s %14.1f %7s %14.1f %7s %12.1f %14.1f %7s %14.2f %7s\n",
                    programs[i].label.c_str(), s.embeddedMs,
                    compared(s.embeddedMs, floor.embeddedMs).c_str(), s.residentMiB,
                    compared(s.residentMiB, floor.residentMiB).c_str(), s.anonymousMiB,
                    compared(s.anonymousMiB, floor.anonymousMiB).c_str(), s.fileMiB, s.firstMenuMs,
                    compared(s.firstMenuMs, floor.firstMenuMs).c_str(), s.laterMenusMs,
                    compared(s.laterMenusMs, floor.laterMenusMs).c_str());
    }
    std::printf(
        "goals: start at most x1.20, resident at most x1.10, private at most x1.15, first menu "
        "at most x2.00, later menus at most x1.20\n");
}

[[noreturn]] void usage() {
    std::cerr << "usage: bench_desktop [--runs N] [--clicks N] [--idle SECONDS] "
                 "[--keep] [LABEL=EXECUTABLE ...]\n";
    std::exit(2);
}

Options parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--runs" && hasValue) {
            options.runs = std::max(1, std::atoi(argv[++i]));
        } else if (argument == "--clicks" && hasValue) {
            options.clicks = std::max(1, std::atoi(argv[++i]));
        } else if (argument == "--idle" && hasValue) {
            options.idleSeconds = std::max(0.0, std::atof(argv[++i]));
        } else if (argument == "--keep") {
            options.keep = true;
        } else if (const auto equals = argument.find('=');
                   equals != std::string::npos && argument[0] != '-') {
            options.programs.push_back({argument.substr(0, equals), argument.substr(equals + 1)});
        } else {
            usage();
        }
    }
    if (options.programs.empty()) {
        options.programs.push_back({"vantrel", VANTREL_PATH});
    }
    options.programs.insert(options.programs.begin(), {"minimal", MINIMAL_TRAY_PATH});
    return options;
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
    using namespace bench;
    const Options options = parse(argc, argv);
    try {
        XWatch x;
        std::printf("%zu programs, %d runs of %d clicks each, after one run to warm up\n",
                    options.programs.size(), options.runs, options.clicks);
        std::fflush(stdout);
        std::vector<std::vector<Figures>> figures(options.programs.size());
        for (int run = 0; run <= options.runs; ++run) {
            for (std::size_t i = 0; i < options.programs.size(); ++i) {
                Figures measured = measure(x, options.programs[i], options);
                if (run > 0) {
                    figures[i].push_back(std::move(measured));
                }
            }
        }
        report(options.programs, figures);
    } catch (const std::exception& error) {
        std::cerr << "bench_desktop: " << error.what() << "\n";
        return 1;
    }
}
