// The tray menu's printer items, built and removed as each click on the icon does, with the
// printers kept in WIN.INI on the headless desktop. The menu should cost in proportion to
// the printers: the ratio printed at the end compares 100 times the printers.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "desktop/Desktop.h"
#include "desktop/headless/HeadlessDesktop.h"
#include "printers/PrinterItems.h"
#include "printing/SystemPrinters.h"
#include "vcl/Component.h"
#include "vcl/Menus.h"

namespace {

constexpr int kFewest = 20;
constexpr int kMost = 2000;

// Three capital letters, so that 2000 names with their ending zero bytes still fit into the
// 8192 bytes in which the profile hands a section's key names back.
std::string PrinterName(int index) {
    std::string name(3, 'A');
    for (int place = 2; place >= 0; --place) {
        name[static_cast<std::size_t>(place)] = static_cast<char>('A' + index % 26);
        index /= 26;
    }
    return name;
}

std::string WinIni(int printers) {
    std::string text =
        "[windows]\r\ndevice=" + PrinterName(printers / 2) + ",HPPCL,LPT1:\r\n\r\n[Devices]\r\n";
    for (int i = 0; i < printers; ++i) {
        text += PrinterName(i) + "=HPPCL,LPT1:\r\n";
    }
    return text;
}

// The Windows folder of the run, with the printers in its WIN.INI, on the headless desktop.
class HeadlessMachine {
public:
    HeadlessMachine() {
        std::string pattern = (std::filesystem::temp_directory_path() / "printer-menu-XXXXXX");
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a folder from " + pattern);
        }
        folder_ = pattern;
        ::setenv("VANTREL_WINDIR", folder_.c_str(), 1);
        ::setenv("VANTREL_PRINTERS", "file", 1);
        desktop::install(std::make_unique<desktop::headless::HeadlessDesktop>(""));
        printing::installSystemPrinters(printing::PrinterSource::Automatic);
    }
    ~HeadlessMachine() {
        printing::uninstallSystemPrinters();
        desktop::uninstall();
        std::filesystem::remove_all(folder_);
    }
    HeadlessMachine(const HeadlessMachine&) = delete;
    HeadlessMachine& operator=(const HeadlessMachine&) = delete;

    void listPrinters(int printers) const {
        std::ofstream(folder_ / "win.ini", std::ios::binary) << WinIni(printers);
    }

private:
    std::filesystem::path folder_;
};

// The main window's popup menu: the window owns the fixed items and the menu, the menu owns
// the printer items.
class TrayMenu {
public:
    TrayMenu() : window_(nullptr), menu_(new vcl::TPopupMenu(&window_)) {
        for (const char* name :
             {"Close1", "Shift", "N1", "About", "N2", "HPGLfix1", "N3", "Quit"}) {
            auto* item = new vcl::TMenuItem(&window_);
            item->SetName(name);
            menu_->Items()->Add(item);
        }
    }

    void build() { printers::BuildPrinterItems(*menu_, onClick_, built_); }
    void remove() { printers::RemovePrinterItems(*menu_, built_); }
    int count() const { return menu_->Items()->Count(); }

private:
    vcl::TComponent window_;
    vcl::TPopupMenu* menu_;
    vcl::TNotifyEvent onClick_ = [](vcl::TObject*) {};
    bool built_ = false;
};

void BM_PrinterMenu(benchmark::State& state) {
    const HeadlessMachine machine;
    const int printers = static_cast<int>(state.range(0));
    machine.listPrinters(printers);
    TrayMenu menu;
    menu.build();
    if (menu.count() != 8 + printers) {
        state.SkipWithError("the menu does not list every printer");
        return;
    }
    menu.remove();
    for (auto _ : state) {
        menu.build();
        menu.remove();
    }
    state.SetItemsProcessed(state.iterations() * printers);
}
BENCHMARK(BM_PrinterMenu)->Arg(kFewest)->Arg(200)->Arg(kMost)->Unit(benchmark::kMicrosecond);

// Keeps the time of each printer count: the median of the repetitions when there are any.
class Reporter : public benchmark::ConsoleReporter {
public:
    // In colour on a terminal only.
    Reporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) {
                continue;
            }
            const int printers = std::stoi(run.run_name.args);
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                medians_.insert(printers);
                times_[printers] = run.GetAdjustedRealTime();
            } else if (run.run_type == Run::RT_Iteration && !medians_.contains(printers)) {
                times_[printers] = run.GetAdjustedRealTime();
            }
        }
    }

    void printRatios(std::ostream& out) const {
        const auto fewest = times_.find(kFewest);
        if (fewest == times_.end()) {
            return;
        }
        for (const auto& [printers, time] : times_) {
            if (printers != kFewest) {
                out << std::fixed << std::setprecision(1) << "menu with " << printers
                    << " printers / " << kFewest << " printers: " << time / fewest->second
                    << " (linear: " << printers / kFewest << ")\n";
            }
        }
    }

private:
    std::map<int, double> times_;
    std::set<int> medians_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios(std::cout);
    benchmark::Shutdown();
}
