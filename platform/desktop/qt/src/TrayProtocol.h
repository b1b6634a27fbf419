#pragma once

// One way of putting an icon into a tray. A desktop may offer a StatusNotifier host on the
// session bus, an XEmbed tray on the X display, both or neither, and either may start, stop
// or be replaced at any time; each protocol watches for its own kind of tray.

#include <QIcon>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/Desktop.h"

namespace desktop::qt {

// What the program asked the icon to show.
struct TrayLook {
    QIcon picture;
    QString tip;
};

// A mouse action on a placed icon, reported as it happens.
using TrayMouse = std::function<void(MouseButton, TrayAction)>;

// The icon's menu where the tray's host draws it. The program builds its menu at a click and
// waits for the choice; when the host asked for the menu, the host shows it and the user's
// choice there is the answer.
class HostMenu {
public:
    virtual ~HostMenu() = default;

    // Whether the host waits for the menu that the program builds now.
    virtual bool awaitingEntries() const = 0;
    // Modal, when awaitingEntries(): the host shows the entries; the index chosen there, or
    // std::nullopt when its menu closed without a choice. `shown` is called once it shows them.
    virtual std::optional<std::size_t> run(const std::vector<MenuEntry>& entries,
                                           const std::function<void()>& shown) = 0;
    // The menu the program showed itself: what the host shows when it opens the menu next.
    virtual void keep(const std::vector<MenuEntry>& entries) = 0;
    // The menu may have changed (a choice was made): it is built again once the program waits
    // for nothing.
    virtual void refreshSoon() = 0;
};

// An icon in a tray; destroying it takes it out.
class PlacedTrayIcon {
public:
    virtual ~PlacedTrayIcon() = default;
    virtual void show(const TrayLook&) = 0;
    // Null where the program draws the icon's menu itself.
    virtual HostMenu* hostMenu() { return nullptr; }
};

class TrayProtocol {
public:
    virtual ~TrayProtocol() = default;

    // Whether a tray of this kind is there to take an icon now.
    virtual bool available() const = 0;
    // Why not, as a user would be told: "no XEmbed tray on display :0".
    virtual std::string absence() const = 0;
    virtual std::unique_ptr<PlacedTrayIcon> place(const TrayLook&, TrayMouse) = 0;

    // Called when a tray of this kind came, went or was replaced by a new one: icons placed
    // through this protocol before are gone or stale then.
    void setTrayChangedHandler(std::function<void()> changed) { changed_ = std::move(changed); }

protected:
    void trayChanged() {
        if (changed_) {
            changed_();
        }
    }

private:
    std::function<void()> changed_;
};

}  // namespace desktop::qt
