// The round trips and times of a click and a choice against those of `lpoptions -d`, the
// floor, in the same run: through a proxy that adds a round trip of a WAN to a scheduler with
// few queues, and on a local scheduler with many.

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "DelayingProxy.h"
#include "ProfileEvents.h"
#include "printing/SchedulerProbe.h"
#include "printing/SystemPrinters.h"
#include "testsupport/PrivateScheduler.h"

// POSIX has the program declare this itself. lpoptionsDefault hands it to the child, which is how
// lpoptions learns of the CUPS_SERVER set by setenv.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    int runs = 5;
    int fewQueues = 10;
    int manyQueues = 1000;
    int roundTripMsec = 100;
};

Options parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const int value = std::atoi(argv[i + 1]);
        if (name == "--runs") {
            options.runs = value;
        } else if (name == "--few") {
            options.fewQueues = value;
        } else if (name == "--many") {
            options.manyQueues = value;
        } else if (name == "--round-trip") {
            options.roundTripMsec = value;
        } else {
            std::fprintf(stderr,
                         "usage: %s [--runs N] [--few QUEUES] [--many QUEUES] "
                         "[--round-trip MSEC]\n",
                         argv[0]);
            std::exit(2);
        }
    }
    return options;
}

// Pads to four digits, so 1 gives Queue-0001 and 1000 gives Queue-1000. The schedulers' queues and
// the choices both take their names from here, so they match.
std::string queueName(int number) {
    char name[32];
    std::snprintf(name, sizeof name, "Queue-%04d", number);
    return name;
}

std::vector<std::string> queueNames(int count) {
    std::vector<std::string> names;
    for (int i = 1; i <= count; ++i) {
        names.push_back(queueName(i));
    }
    return names;
}

// `lpoptions -d NAME`, its output thrown away.
void lpoptionsDefault(const std::string& name) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 1 alone goes to /dev/null; error output stays the benchmark's own, so a complaint
    // from lpoptions remains visible.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const char* arguments[] = {"lpoptions", "-d", name.c_str(), nullptr};
    pid_t child = -1;
    int status = -1;
    // The command is looked up in PATH. A status of 0 means a normal exit with code 0; anything
    // else ends the benchmark, since the other times are divided by this one and a failed command
    // would give a false floor.
    if (posix_spawnp(&child, "lpoptions", &actions, nullptr, const_cast<char**>(arguments),
                     environ) != 0 ||
        ::waitpid(child, &status, 0) != child || status != 0) {
        std::fprintf(stderr, "lpoptions -d %s failed\n", name.c_str());
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
}

// One kind of event, measured over the runs: the median time, and the connections and
// requests of the last run (the same in every run).
struct Figure {
    const char* what;
    double msec = 0;
    // Stays -1 when no proxy did the counting, and print then leaves the column blank.
    int connections = -1;
    int requests = -1;
};

// Sorts a copy, so the caller's order is kept. Five values give the one at index 2; an even number
// gives the upper of the middle two. At least one value is needed.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs `event` once per run after `before` (not timed), each run on a thread of its own, as
// libcups takes CUPS_SERVER once per thread.
Figure measure(const char* what, int runs, const DelayingProxy* proxy,
               const std::function<void(int run)>& before,
               const std::function<void(int run)>& event) {
    Figure figure{what};
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        // Joined before the next run begins, so times and figure are used by one thread at a time
        // and need no lock.
        std::thread([&] {
            before(run);
            // Read after the preparation, so that its traffic is left out: with 3 connections
            // counted before the event and 5 after it, the figure is 2.
            const int connections = proxy != nullptr ? proxy->connections() : 0;
            const int requests = proxy != nullptr ? proxy->requests() : 0;
            const auto start = Clock::now();
            event(run);
            // The clock is read before the counters and before the uninstalling below, so neither
            // is part of the time.
            times.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            if (proxy != nullptr) {
                figure.connections = proxy->connections() - connections;
                figure.requests = proxy->requests() - requests;
            }
            // Each run ends without installed printers, so an event that needs them must have them
            // installed again in its own `before`.
            printing::uninstallSystemPrinters();
        }).join();
    }
    figure.msec = median(times);
    return figure;
}

// The floor's own row shows 1.00; an event of 300 ms against a floor of 200 ms shows 1.50.
void print(const std::vector<Figure>& figures, const Figure& floor) {
    std::printf("  %-34s %11s %8s %10s %9s\n", "", "connections", "requests", "time", "/ floor");
    for (const Figure& figure : figures) {
        std::printf("  %-34s ", figure.what);
        if (figure.connections >= 0) {
            std::printf("%11d %8d", figure.connections, figure.requests);
        } else {
            std::printf("%11s %8s", "", "");
        }
        std::printf(" %7.1f ms %9.2f\n", figure.msec, figure.msec / floor.msec);
    }
}

void installCups() {
    printing::installSystemPrinters(printing::PrinterSource::Cups);
}

void nothing(int) {}

// How long a user's pointer rests on the tray icon before the click, at the least.
constexpr auto kPointerRest = std::chrono::milliseconds(150);

// The pointer comes onto the icon, and the click follows once it has come to rest.
void pointerRestsOnTheIcon() {
    // This belongs in `before`: the pointer's rest is time the user spends anyway and must not
    // count towards the click.
    printing::systemPrinters()->anticipateEvent();
    std::this_thread::sleep_for(kPointerRest);
}

// A choice alternates between the first and the last queue, so that each changes the default.
std::function<void(int)> choosing(int queues, const std::function<void(const std::string&)>& how) {
    // Both values are captured by copy because the returned function outlives this call. With 10
    // queues, runs 0, 2 and 4 choose Queue-0001 and runs 1 and 3 choose Queue-0010.
    return [queues, how](int run) { how(run % 2 == 0 ? queueName(1) : queueName(queues)); };
}

void acrossAWan(const Options& options, const std::filesystem::path& home) {
    // Declared before the proxy, so it is destroyed after it and is still there while the proxy's
    // connections are being ended.
    const testsupport::PrivateScheduler scheduler(queueNames(options.fewQueues));
    const DelayingProxy proxy(scheduler.socket(), (home / "proxy.sock").string(),
                              std::chrono::milliseconds(options.roundTripMsec));
    ::setenv("CUPS_SERVER", proxy.socket().c_str(), 1);
    const int runs = options.runs;
    // Measured ahead of the table because each ratio needs it, then copied into the table rather
    // than run again.
    const Figure floor = measure("lpoptions -d (floor)", runs, &proxy, nothing,
                                 choosing(options.fewQueues, lpoptionsDefault));
    // A braced list is evaluated from left to right, so the measurements run in the order of the
    // printed rows.
    const std::vector<Figure> figures = {
        measure("one request on a new connection", runs, &proxy, nothing,
                [](int) { printing::schedulerAnswers(printing::configuredScheduler()); }),
        floor,
        measure(
            "first click", runs, &proxy, [](int) { installCups(); }, [](int) { ClickEvent(); }),
        measure(
            "later click", runs, &proxy,
            [](int) {
                // The first click happens here, untimed, so that the timed one is a later click.
                installCups();
                ClickEvent();
            },
            [](int) { ClickEvent(); }),
        measure(
            "later click, icon hovered first", runs, &proxy,
            [](int) {
                installCups();
                ClickEvent();
                pointerRestsOnTheIcon();
            },
            [](int) { ClickEvent(); }),
        measure(
            "choice after a click", runs, &proxy,
            [](int) {
                installCups();
                ClickEvent();
            },
            choosing(options.fewQueues, ChoiceEvent)),
        measure(
            "choice as the first event", runs, &proxy, [](int) { installCups(); },
            choosing(options.fewQueues, ChoiceEvent)),
    };
    std::printf("%d queues, through a proxy adding %d ms to each round trip (median of %d):\n",
                options.fewQueues, options.roundTripMsec, runs);
    print(figures, floor);
}

// With no proxy there is nothing to count, so only times appear. CUPS_SERVER is set anew because
// the proxy it named went away when acrossAWan returned.
void onALocalScheduler(const Options& options) {
    const testsupport::PrivateScheduler scheduler(queueNames(options.manyQueues));
    ::setenv("CUPS_SERVER", scheduler.socket().c_str(), 1);
    const int runs = options.runs;
    const Figure floor = measure("lpoptions -d (floor)", runs, nullptr, nothing,
                                 choosing(options.manyQueues, lpoptionsDefault));
    const std::vector<Figure> figures = {
        floor,
        measure(
            "later click", runs, nullptr,
            [](int) {
                installCups();
                ClickEvent();
            },
            [](int) { ClickEvent(); }),
        measure(
            "choice after a click", runs, nullptr,
            [](int) {
                installCups();
                ClickEvent();
            },
            choosing(options.manyQueues, ChoiceEvent)),
        measure(
            "choice as the first event", runs, nullptr, [](int) { installCups(); },
            choosing(options.manyQueues, ChoiceEvent)),
    };
    std::printf("%d queues, on a local scheduler (median of %d):\n", options.manyQueues, runs);
    print(figures, floor);
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse(argc, argv);
    const BenchUser user;

    acrossAWan(options, user.home());
    onALocalScheduler(options);
    return 0;
}
