#pragma once

// The desktop's tray icons. An icon keeps what the program asked it to show and is placed
// through the first protocol whose tray is there: a StatusNotifier host before an XEmbed
// tray, as the desktops that offer both prefer. Whenever a tray comes, goes or is replaced,
// the icons are placed again, so that each is shown exactly once wherever a tray is; the
// program never knows. When no tray has taken the icons some seconds after the first was
// asked for, one line on standard error says so.

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TrayProtocol.h"
#include "desktop/Desktop.h"

namespace desktop::qt {

class TrayIcons;

class QtTrayIcon final : public TrayIcon {
public:
    QtTrayIcon(TrayIcons& icons, const Image& picture, std::string_view tip, TrayEvents events);
    ~QtTrayIcon() override;
    QtTrayIcon(const QtTrayIcon&) = delete;
    QtTrayIcon& operator=(const QtTrayIcon&) = delete;

    void update(const Image& picture, std::string_view tip) override;

private:
    friend class TrayIcons;

    // Takes the icon out of where it is and puts it into `protocol`'s tray, if any.
    void placeWith(TrayProtocol* protocol);

    TrayIcons* icons_;
    std::uint64_t id_;
    TrayLook look_;
    TrayProtocol* placedWith_ = nullptr;
    std::unique_ptr<PlacedTrayIcon> placed_;
};

// Every icon of the desktop: places each in the preferred protocol's tray, and passes their
// mouse reports on to the program in order, from the event loop.
class TrayIcons final : public QObject {
public:
    // `protocols` in order of preference; `programName` starts the line about a missing tray.
    TrayIcons(std::vector<std::unique_ptr<TrayProtocol>> protocols, std::string programName);
    ~TrayIcons() override;

    // The protocol that places icons now, or null while there is no tray.
    TrayProtocol* preferred() const;

    // Where the host draws the menu of the icon clicked last; null where the program draws it.
    HostMenu* menuHost() const;

private:
    friend class QtTrayIcon;

    struct Pending {
        std::uint64_t icon;
        MouseButton button;
        TrayAction action;
    };

    std::uint64_t add(QtTrayIcon& icon, TrayEvents events);
    void remove(std::uint64_t id);
    TrayMouse mouseFor(std::uint64_t id);
    void trayChanged(TrayProtocol& changed);
    void warnIfUnplaced();

    void enqueue(Pending pending);
    void deliverPending();

    std::vector<std::unique_ptr<TrayProtocol>> protocols_;
    std::string programName_;
    QTimer patienceTimer_;
    bool asked_ = false;

    struct Registered {
        QtTrayIcon* icon;
        TrayEvents events;
    };
    std::map<std::uint64_t, Registered> icons_;
    std::uint64_t nextId_ = 1;
    std::uint64_t lastClicked_ = 0;
    std::deque<Pending> pending_;
    bool deliveryPosted_ = false;
};

}  // namespace desktop::qt
