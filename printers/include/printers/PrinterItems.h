#pragma once

// The printer items of the tray menu and the switch of the system's default printer. The
// printers are WIN.INI's: one [Devices] key per printer, its name, and [windows] device, the
// default printer's name, a comma and its [Devices] value. The main window's menu members
// call these with its popup menu and the program's flag that printer items are present.

#include "vcl/Events.h"
#include "vcl/Menus.h"

namespace printers {

// Where the printer items start: after the fixed items up to the last separator; the blank
// last item stays last.
inline constexpr int kFirstPrinterIndex = 7;

// One item per [Devices] key, named NI0, NI1, ... in key order, captioned with the printer's
// name, checked when that name is the current default, and placed from kFirstPrinterIndex on.
// Sets menuBuilt, also when no printer is listed.
void BuildPrinterItems(vcl::TPopupMenu& menu, const vcl::TNotifyEvent& onClick, bool& menuBuilt);

// Frees the items between the fixed ones and the last item, the last first; harmless when
// there are none. Clears menuBuilt.
void RemovePrinterItems(vcl::TPopupMenu& menu, bool& menuBuilt);

// Makes the printer that the item names the default: writes [windows] device, tells every
// top-level window that [windows] changed, then removes the printer items, `item` among them.
// A refused write raises before anything else changes.
void PrinterItemClick(vcl::TObject* item, vcl::TPopupMenu& menu, bool& menuBuilt);

}  // namespace printers
