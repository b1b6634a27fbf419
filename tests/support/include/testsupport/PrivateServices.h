#pragma once

// What a test may need of its own beside the shared test display: an X server on which a
// tray can come and go, and a session bus on which a StatusNotifier host can come and go.
// Each ends what it started when it goes.

#include <memory>
#include <string>

#include "testsupport/RunningProgram.h"
#include "testsupport/TempFolder.h"

namespace testsupport {

// Xvfb without a window manager or a tray until startTray().
class PrivateDisplay {
public:
    // Throws std::runtime_error when the server does not take connections within 10 s.
    PrivateDisplay();
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    const std::string& name() const { return name_; }  // such as ":7"

    // An XEmbed tray (trayer) at the top right; false when it has no window within 10 s.
    bool startTray();
    void stopTray();

private:
    TempFolder folder_;
    std::unique_ptr<RunningProgram> server_;
    std::unique_ptr<RunningProgram> tray_;
    std::string name_;
};

// A dbus-daemon of its own, on which a StatusNotifier watcher and host
// (gtk-sni-tray-standalone) starts and stops on the display named by DISPLAY.
class PrivateBus {
public:
    // Throws std::runtime_error when the bus does not give its address within 10 s.
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    const std::string& address() const { return address_; }

    // False when the host has not registered with its watcher within 15 s.
    bool startHost();
    void stopHost();
    bool hostRegistered() const;

private:
    TempFolder folder_;
    std::unique_ptr<RunningProgram> daemon_;
    std::unique_ptr<RunningProgram> host_;
    std::string address_;
};

}  // namespace testsupport
