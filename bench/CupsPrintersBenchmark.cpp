// What a click on the tray icon and a choice in its menu ask of CUPS, through the profile
// functions as the program calls them, against private schedulers with 10 and 100 queues.
// At the end it prints how much longer each takes with ten times the queues.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ProfileEvents.h"
#include "printing/SystemPrinters.h"
#include "testsupport/PrivateScheduler.h"

namespace {

constexpr int kFewQueues = 10;
constexpr int kManyQueues = 100;

std::string QueueName(int number) {
    char name[32];
    std::snprintf(name, sizeof name, "Queue-%03d", number);
    return name;
}

// Started on first use, one per number of queues, for the whole run.
const testsupport::PrivateScheduler& SchedulerWith(int queues) {
    static std::map<int, std::unique_ptr<testsupport::PrivateScheduler>> schedulers;
    auto& scheduler = schedulers[queues];
    if (!scheduler) {
        std::vector<std::string> names;
        for (int i = 1; i <= queues; ++i) {
            names.push_back(QueueName(i));
        }
        scheduler = std::make_unique<testsupport::PrivateScheduler>(names);
    }
    return *scheduler;
}

// libcups takes the server from the environment once per thread, so each run of a benchmark
// talks to its scheduler from a thread of its own, timed there.
template <class Body>
void OnSchedulerWith(benchmark::State& state, Body body) {
    const auto queues = static_cast<int>(state.range(0));
    ::setenv("CUPS_SERVER", SchedulerWith(queues).socket().c_str(), 1);
    std::thread([&] {
        printing::installSystemPrinters(printing::PrinterSource::Cups);
        body(queues);
        printing::uninstallSystemPrinters();
    }).join();
}

void BM_Click(benchmark::State& state) {
    OnSchedulerWith(state, [&](int) {
        ClickEvent();
        for (auto _ : state) {
            ClickEvent();
        }
    });
}

void BM_Choice(benchmark::State& state) {
    OnSchedulerWith(state, [&](int queues) {
        const std::string names[] = {QueueName(1), QueueName(queues)};
        int next = 0;
        for (auto _ : state) {
            ChoiceEvent(names[next]);
            next = 1 - next;
        }
    });
}

BENCHMARK(BM_Click)
    ->Arg(kFewQueues)
    ->Arg(kManyQueues)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Choice)
    ->Arg(kFewQueues)
    ->Arg(kManyQueues)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The console's table, then each benchmark's time with many queues against its time with few:
// the median of the repetitions when there are any.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (!run.error_occurred && (run.run_type == Run::RT_Iteration || median)) {
                times_[run.run_name.function_name][run.run_name.args] = run.GetAdjustedRealTime();
            }
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        const std::string few = std::to_string(kFewQueues);
        const std::string many = std::to_string(kManyQueues);
        for (const auto& [name, byQueues] : times_) {
            if (byQueues.contains(few) && byQueues.contains(many)) {
                std::printf("%s: %s queues take %.2f times as long as %s\n", name.c_str(),
                            many.c_str(), byQueues.at(many) / byQueues.at(few), few.c_str());
            }
        }
    }

private:
    std::map<std::string, std::map<std::string, double>> times_;
};

}  // namespace

int main(int argc, char** argv) {
    const BenchUser user;

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
