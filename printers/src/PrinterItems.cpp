/*
 * Fills the popup menu with the printers listed in WIN.INI and makes a clicked one the default.
 * Building reads the profile and inserts items at a fixed position; a click writes the choice
 * back, announces it and then removes the items. Removal finds them by position alone, so the
 * menu's fixed items and its last item must stay where they are.
 */
#include "printers/PrinterItems.h"

#include <string>

#include "vcl/IniFiles.h"
#include "vcl/StringList.h"
#include "vcl/Text.h"
#include "win16/GlobalMemory.h"
#include "win16/Types.h"
#include "win16/Windows.h"

namespace printers {
namespace {

constexpr const char* kSystemProfile = "win.ini";
constexpr const char* kWindowsSection = "windows";
constexpr std::string_view kDevicesSection = "Devices";
constexpr std::string_view kDeviceKey = "device";
constexpr std::size_t kMaxText = 255;

// The name part of a [windows] device value: what stands before its first comma, and nothing
// when it holds no comma.
std::string DefaultPrinterName(const std::string& device) {
    const std::size_t comma = device.find(',');
    return comma == std::string::npos ? std::string() : device.substr(0, comma);
}

}  // namespace

void BuildPrinterItems(vcl::TPopupMenu& menu, const vcl::TNotifyEvent& onClick, bool& menuBuilt) {
    const vcl::TIniFile profile(kSystemProfile);
    // With no comma in the value this is empty and matches no named printer.
    const std::string current =
        DefaultPrinterName(profile.ReadString(kWindowsSection, kDeviceKey, ""));
    vcl::TStringList names;
    profile.ReadSection(kDevicesSection, names);
    for (int i = 0; i < names.Count(); ++i) {
        auto* item = new vcl::TMenuItem(&menu);
        item->SetName("NI" + std::to_string(i));
        item->SetCaption(names[i]);
        item->OnClick = onClick;
        item->SetChecked(vcl::SameText(current, item->Caption()));
        menu.Items()->Insert(kFirstPrinterIndex + i, item);
    }
    menuBuilt = true;
}

void RemovePrinterItems(vcl::TPopupMenu& menu, bool& menuBuilt) {
    // Skips the last item: with 7 fixed items, 3 printers and the last one, Count is 11 and the
    // items 9, 8 and 7 go. With no printers last is 6 and the loop does not run.
    const int last = menu.Items()->Count() - 2;
    // Going downwards keeps the remaining indexes valid as each deleted item leaves the menu.
    for (int i = last; i >= kFirstPrinterIndex; --i) {
        delete menu.Items()->Items(i);
    }
    menuBuilt = false;
}

void PrinterItemClick(vcl::TObject* item, vcl::TPopupMenu& menu, bool& menuBuilt) {
    // Only printer items have this handler.
    auto* chosen = static_cast<vcl::TMenuItem*>(item);
    {
        vcl::TIniFile profile(kSystemProfile);
        const std::string drivers = profile.ReadString(kDevicesSection, chosen->Caption(), "");
        std::string device = chosen->Caption() + "," + drivers;
        // Caption, comma and drivers together are cut to 255 bytes.
        if (device.size() > kMaxText) {
            device.resize(kMaxText);
        }
        profile.WriteString(kWindowsSection, kDeviceKey, device);
    }
    // The message passes a far pointer to the section name, so this object must outlive the send.
    const win16::FarText section(kWindowsSection);
    win16::SendMessage(win16::HWND_BROADCAST, win16::WM_WININICHANGE, 0,
                       static_cast<win16::LPARAM>(section.pointer()));
    // This deletes the clicked item too, so chosen must not be used afterwards.
    RemovePrinterItems(menu, menuBuilt);
}

}  // namespace printers
