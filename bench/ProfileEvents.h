#pragma once

// What the program reads and writes of WIN.INI's printers in the handling of one event, as a
// user of the benchmark's own.

#include <filesystem>
#include <string>

// While it lasts, the default goes to this user's lpoptions, WIN.INI's folder is its own, and
// nothing of this machine's CUPS settings counts.
class BenchUser {
public:
    BenchUser();
    BenchUser(const BenchUser&) = delete;
    BenchUser& operator=(const BenchUser&) = delete;
    ~BenchUser();

    const std::filesystem::path& home() const { return home_; }

private:
    std::filesystem::path home_;
};

// A click on the tray icon: what BuildPrinterItems reads.
void ClickEvent();
// A choice in the menu: what PrinterItemClick reads and writes. Stops the benchmark when the
// choice is refused.
void ChoiceEvent(const std::string& printer);
