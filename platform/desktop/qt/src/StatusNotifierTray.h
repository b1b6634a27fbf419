#pragma once

// Icons as StatusNotifierItems on the session bus, the tray of KDE Plasma, of GNOME with the
// AppIndicator extension and of most Wayland panels. A StatusNotifier watcher
// (org.kde.StatusNotifierWatcher) keeps the list of items, and hosts (the panels) show them;
// an item is only seen while the watcher knows of a host. Each icon is an item on a bus
// connection of its own, so that it leaves the watcher's list when that connection closes.
//
// The host tells an item that it was activated (a click), asked for its context menu or
// secondarily activated (a middle click); each is reported as a press and a release of the
// left, right or middle button, and the program shows its own menu. Hosts that draw the item's
// menu themselves read it from the item's com.canonical.dbusmenu object (DBusMenu.h).

#include <QString>
#include <memory>
#include <string>

#include "TrayProtocol.h"

namespace desktop::qt {

struct TrayIdentity {
    QString id;     // the application's id, such as its desktop file name
    QString title;  // the application's name as a user reads it
};

class StatusNotifierTray final : public TrayProtocol {
public:
    explicit StatusNotifierTray(TrayIdentity identity);
    ~StatusNotifierTray() override;
    StatusNotifierTray(const StatusNotifierTray&) = delete;
    StatusNotifierTray& operator=(const StatusNotifierTray&) = delete;

    bool available() const override;
    std::string absence() const override;
    std::unique_ptr<PlacedTrayIcon> place(const TrayLook&, TrayMouse) override;

    class Watch;

private:
    TrayIdentity identity_;
    std::unique_ptr<Watch> watch_;
};

}  // namespace desktop::qt
