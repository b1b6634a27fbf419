#pragma once

// Tray icons through QSystemTrayIcon.
//
// QSystemTrayIcon itself only reports "activated" with a reason, on the press. Where the tray
// is an XEmbed tray host, Qt shows each icon in a small top-level widget of its own
// ("QSystemTrayIconSys") that receives the real mouse events; an application-wide event filter
// reads press, release and double-click per button from it. Where Qt talks to the tray some
// other way (a StatusNotifierItem host over D-Bus), only the activation is known, and a press
// followed by a release of the matching button is reported for it.

#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>

#include "desktop/Desktop.h"

namespace desktop::qt {

class TrayMouseRouter;

class QtTrayIcon final : public TrayIcon {
public:
    QtTrayIcon(TrayMouseRouter& router, const Image& picture, std::string_view tip,
               TrayEvents events);
    ~QtTrayIcon() override;

    void update(const Image& picture, std::string_view tip) override;

    // The Qt icon, or null once the desktop has taken it away.
    QSystemTrayIcon* qtIcon() const;

private:
    QPointer<TrayMouseRouter> router_;
    std::uint64_t id_;
    QPointer<QSystemTrayIcon> icon_;
};

class TrayMouseRouter final : public QObject {
public:
    TrayMouseRouter();

    std::uint64_t add(QSystemTrayIcon* icon, TrayEvents events);
    void remove(std::uint64_t id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Registered {
        QPointer<QSystemTrayIcon> icon;
        TrayEvents events;
    };
    struct Pending {
        std::uint64_t icon;
        MouseButton button;
        TrayAction action;
    };

    void activated(std::uint64_t id, QSystemTrayIcon::ActivationReason reason);
    std::uint64_t iconShownBy(const QWidget& widget) const;
    bool shownByEmbeddedWidget(const QSystemTrayIcon& icon) const;
    void enqueue(Pending pending);
    void deliverPending();

    std::map<std::uint64_t, Registered> icons_;
    std::uint64_t nextId_ = 1;
    std::deque<Pending> pending_;
    bool deliveryPosted_ = false;
};

}  // namespace desktop::qt
