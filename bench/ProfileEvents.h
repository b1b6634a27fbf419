#pragma once

// What the program reads and writes of WIN.INI's printers in the handling of one event.

#include <string>

// A click on the tray icon: what BuildPrinterItems reads.
void ClickEvent();
// A choice in the menu: what PrinterItemClick reads and writes. Stops the benchmark when the
// choice is refused.
void ChoiceEvent(const std::string& printer);
