#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "SixteenBitSideState.h"
#include "TrayIcons.h"
#include "Utf16.h"
#include "desktop/Desktop.h"
#include "desktop/Quote.h"
#include "win32/Shell.h"
#include "win32/SixteenBitSide.h"

namespace win32 {

namespace {

namespace field = notify_icon_data;

// One record's fields as read, whether or not flags marks them valid; takeOver applies the flags.
struct Request {
    DWORD window = 0;
    DWORD id = 0;
    DWORD flags = 0;
    DWORD callbackMessage = 0;
    DWORD icon = 0;
    std::string tip;
};

using detail::TrayEntry;
using detail::trayIcons;
using detail::TrayKey;

// Assembles the value from bytes, lowest first, so the record needs no alignment: 34 12 00 00
// reads as 0x1234.
DWORD readDword(const std::uint8_t* record, std::size_t offset) {
    const std::uint8_t* p = record + offset;
    return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) |
           (static_cast<DWORD>(p[2]) << 16) | (static_cast<DWORD>(p[3]) << 24);
}

// The shell forces a zero into the tip's last place, so at most 63 characters count.
std::string narrowTip(const std::uint8_t* record) {
    const char* tip = reinterpret_cast<const char*>(record + field::szTip);
    return std::string(tip, strnlen(tip, field::tipBytes - 1));
}

std::u16string wideTip(const std::uint8_t* record) {
    std::u16string tip;
    // Stops after 63 units (i = 0 to 62) even without a zero. The cut can split a surrogate pair,
    // whose lone first half toUtf8 then replaces.
    for (std::size_t i = 0; i + 1 < field::tipBytes; ++i) {
        const std::uint8_t* unit = record + field::szTip + 2 * i;
        const auto c = static_cast<char16_t>(unit[0] | (unit[1] << 8));
        if (c == 0) {
            break;
        }
        tip.push_back(c);
    }
    return tip;
}

// Leaves tip empty, because its encoding depends on the entry point. The record's cbSize is not
// consulted.
Request readHeader(const std::uint8_t* record) {
    Request request;
    request.window = readDword(record, field::hWnd);
    request.id = readDword(record, field::uID);
    request.flags = readDword(record, field::uFlags);
    request.callbackMessage = readDword(record, field::uCallbackMessage);
    request.icon = readDword(record, field::hIcon);
    return request;
}

desktop::Image pictureOf(DWORD icon) {
    const auto& lookup = detail::sixteenBitSide().iconPicture;
    if (icon == 0 || !lookup) {
        return {};
    }
    // The look-up takes a 16-bit handle, so the high half of the value is dropped.
    return lookup(static_cast<std::uint16_t>(icon));
}

std::string iconField(DWORD icon) {
    if (icon == 0) {
        return "-";
    }
    desktop::Image picture = pictureOf(icon);
    return picture.name.empty() ? std::to_string(icon) : picture.name;
}

// Builds the message number from a base per button and a step per action: releasing the right
// button gives 0x0204 + 1 = 0x0205. A move ignores the button.
std::uint16_t mouseMessage(desktop::MouseButton button, desktop::TrayAction action) {
    if (action == desktop::TrayAction::Move) {
        return 0x0200;
    }
    const std::uint16_t first = button == desktop::MouseButton::Left    ? 0x0201
                                : button == desktop::MouseButton::Right ? 0x0204
                                                                        : 0x0207;
    const std::uint16_t step = action == desktop::TrayAction::Press     ? 0
                               : action == desktop::TrayAction::Release ? 1
                                                                        : 2;
    return static_cast<std::uint16_t>(first + step);
}

desktop::TrayEvents eventsFor(TrayKey key) {
    desktop::TrayEvents events;
    events.mouse = [key](desktop::MouseButton button, desktop::TrayAction action) {
        const auto& hovered = detail::sixteenBitSide().pointerOverTrayIcon;
        if (action == desktop::TrayAction::Move && hovered) {
            hovered();
        }
        auto found = trayIcons().find(key);
        const auto& post = detail::sixteenBitSide().postMessage;
        if (found == trayIcons().end() || !found->second.hasCallback || !post) {
            return;
        }
        post(key.first, static_cast<std::uint16_t>(found->second.callbackMessage),
             static_cast<std::uint16_t>(key.second), mouseMessage(button, action));
    };
    return events;
}

// Copies just the fields whose flag is set, so a modify with NIF_TIP alone keeps the earlier icon
// and callback.
void takeOver(TrayEntry& entry, const Request& request) {
    if (request.flags & NIF_MESSAGE) {
        entry.hasCallback = true;
        entry.callbackMessage = request.callbackMessage;
    }
    if (request.flags & NIF_ICON) {
        entry.icon = request.icon;
    }
    if (request.flags & NIF_TIP) {
        entry.tip = request.tip;
    }
}

// A second add for the same key fails and leaves the existing icon untouched. With no desktop
// installed the entry is still kept, but its shown pointer stays null.
bool add(const TrayKey& key, const Request& request) {
    if (trayIcons().contains(key)) {
        return false;
    }
    TrayEntry& entry = trayIcons()[key];
    takeOver(entry, request);
    if (desktop::installed()) {
        entry.shown =
            desktop::current().addTrayIcon(pictureOf(entry.icon), entry.tip, eventsFor(key));
    }
    return true;
}

bool modify(const TrayKey& key, const Request& request) {
    auto found = trayIcons().find(key);
    if (found == trayIcons().end()) {
        return false;
    }
    takeOver(found->second, request);
    // Null for an icon added while no desktop was installed; the stored values change all the
    // same.
    if (found->second.shown) {
        found->second.shown->update(pictureOf(found->second.icon), found->second.tip);
    }
    return true;
}

bool remove(const TrayKey& key) {
    // Erasing the entry also destroys the desktop's icon object that it owns.
    return trayIcons().erase(key) > 0;
}

std::string verbOf(DWORD message) {
    switch (message) {
        case NIM_ADD:
            return "add";
        case NIM_MODIFY:
            return "modify";
        case NIM_DELETE:
            return "delete";
        default:
            return "message=" + std::to_string(message);
    }
}

DWORD notify(DWORD message, const Request& request) {
    // Keeping the low 16 bits makes both handle forms name one icon: 0x00010234 and 0x0234 give
    // the same key.
    const TrayKey key{Handle16Of(request.window), request.id};
    bool done = false;
    switch (message) {
        case NIM_ADD:
            done = add(key, request);
            break;
        case NIM_MODIFY:
            done = modify(key, request);
            break;
        case NIM_DELETE:
            done = remove(key);
            break;
        default:
            break;
    }
    // Failed and unknown requests are recorded too, the latter as "message=7" with result 0. The
    // line shows the request's own fields, not the stored entry's.
    if (desktop::installed()) {
        desktop::current().record(
            "tray " + verbOf(message) + " hwnd=" + std::to_string(request.window) +
            " id=" + std::to_string(request.id) + " flags=" + std::to_string(request.flags) +
            " icon=" + iconField(request.icon) + " tip=" + desktop::quote(request.tip) + " -> " +
            (done ? "1" : "0"));
    }
    return done ? 1 : 0;
}

}  // namespace

DWORD Shell_NotifyIconA(DWORD message, DWORD data) {
    if (data == 0) {
        return 0;
    }
    // Resolves 24 + 64 = 88 bytes up front, so the field reads below stay inside the checked
    // range.
    const std::uint8_t* record = ResolveFlat(data, field::szTip + field::tipBytes);
    Request request = readHeader(record);
    request.tip = narrowTip(record);
    return notify(message, request);
}

DWORD Shell_NotifyIconW(DWORD message, DWORD data) {
    if (data == 0) {
        return 0;
    }
    // The wide tip takes two bytes per unit: 24 + 128 = 152 bytes.
    const std::uint8_t* record = ResolveFlat(data, field::szTip + 2 * field::tipBytes);
    Request request = readHeader(record);
    request.tip = detail::toUtf8(wideTip(record));
    return notify(message, request);
}

namespace detail {

std::map<TrayKey, TrayEntry>& trayIcons() {
    static std::map<TrayKey, TrayEntry> icons;
    return icons;
}

}  // namespace detail

}  // namespace win32
