#pragma once

// What a test may need of its own beside the shared test display: an X server on which a
// tray can come and go, and a session bus on which a StatusNotifier host can come and go.
// Each ends what it started when it goes.

#include <sys/types.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "testsupport/RunningProgram.h"
#include "testsupport/TempFolder.h"

namespace testsupport {

// Where trayer docks: the screen's edge and the end of it.
struct TrayDock {
    std::string edge = "top";  // "top" or "bottom"
    std::string align = "right";
};

// Xvfb without a window manager or a tray until startTray().
class PrivateDisplay {
public:
    // Throws std::runtime_error when the server does not take connections within 10 s.
    explicit PrivateDisplay(int width = 1024, int height = 768);
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    const std::string& name() const { return name_; }  // such as ":7"

    // An XEmbed tray (trayer), 24 pixels high; false when it has no window within 10 s.
    bool startTray(const TrayDock& dock = {});
    // What the tray wrote, for a failure's message.
    std::string trayLog() const;
    // What a window manager tells programs of the area that panels leave free
    // (_NET_WORKAREA); false when xprop fails.
    bool setWorkArea(int x, int y, int width, int height);
    void stopTray();

private:
    TempFolder folder_;
    std::unique_ptr<RunningProgram> server_;
    std::unique_ptr<RunningProgram> tray_;
    std::string name_;
};

// A dbus-daemon of its own, on which a StatusNotifier watcher (status-notifier-watcher) and
// a host (gtk-sni-tray-standalone, on the display named by DISPLAY) start and stop together,
// as a panel that serves both does.
class PrivateBus {
public:
    // Throws std::runtime_error when the bus does not give its address within 10 s.
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    const std::string& address() const { return address_; }

    // False when the watcher does not answer within 10 s, or the host has not registered
    // with it within 15 s more. `display` is set on top of the host's environment, to show it
    // elsewhere than on DISPLAY.
    bool startHost(const std::map<std::string, std::optional<std::string>>& display = {});
    void stopHost();
    bool hostRegistered() const;
    // What the watcher and the host wrote to standard output and error, for a failure's
    // message.
    std::string hostLog() const;

private:
    TempFolder folder_;
    std::unique_ptr<RunningProgram> daemon_;
    std::unique_ptr<RunningProgram> watcher_;
    std::unique_ptr<RunningProgram> host_;
    std::string address_;
};

// A dbus-daemon of its own at a socket in a folder of its own, of the type "system" or
// "session", that every user may use (a compositor that runs as another user shares it) and
// that lets its clients eavesdrop (GNOME Shell never gets its replies without).
class OpenBus {
public:
    // Throws std::runtime_error when the bus does not take connections within 10 s.
    explicit OpenBus(const std::string& type);
    ~OpenBus();
    OpenBus(const OpenBus&) = delete;
    OpenBus& operator=(const OpenBus&) = delete;

    const std::string& address() const { return address_; }

private:
    TempFolder folder_;
    std::unique_ptr<RunningProgram> daemon_;
    std::string address_;
};

// Whether the StatusNotifier watcher on the bus at `address` knows of a host; false while no
// watcher answers.
bool HostRegistered(const std::string& address);

// The names of the items that the StatusNotifier watcher on the bus at `address` lists, such
// as "org.kde.StatusNotifierItem-1234-1"; none when no watcher answers within 5 s.
std::vector<std::string> RegisteredItems(const std::string& address);
// Those of them that the process registered.
std::vector<std::string> ItemsOf(const std::string& address, pid_t pid);

}  // namespace testsupport
