#pragma once

// Icons in the XEmbed tray of an X display (the freedesktop.org system tray protocol). The
// tray is whoever owns the selection _NET_SYSTEM_TRAY_S<screen>; a tray that starts says so
// to every client on the root window, and one that ends destroys the window that owned it.
// Each icon is a small window that asks the tray to take it in.

#include <QAbstractNativeEventFilter>
#include <cstdint>
#include <memory>
#include <string>

#include "TrayProtocol.h"

struct xcb_connection_t;

namespace desktop::qt {

class XEmbedTray final : public TrayProtocol, private QAbstractNativeEventFilter {
public:
    // Off an X display (Wayland, offscreen) no tray of this kind ever appears.
    XEmbedTray();
    ~XEmbedTray() override;
    XEmbedTray(const XEmbedTray&) = delete;
    XEmbedTray& operator=(const XEmbedTray&) = delete;

    // What an icon needs to ask the tray to take it in.
    struct Dock {
        xcb_connection_t* connection;
        std::uint32_t tray;    // the window that owns the tray selection
        std::uint32_t opcode;  // the atom _NET_SYSTEM_TRAY_OPCODE
        std::uint32_t xembed;  // the atom _XEMBED
        bool translucent;      // the tray draws its icons with an alpha channel
    };

    bool available() const override;
    std::string absence() const override;
    std::unique_ptr<PlacedTrayIcon> place(const TrayLook&, TrayMouse) override;

private:
    struct X;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    // Asks the X server who owns the tray selection now; reports a change of owner.
    void findTray();
    bool translucent() const;

    std::unique_ptr<X> x_;
    std::uint32_t tray_ = 0;  // the owner's window, 0 while there is none
};

}  // namespace desktop::qt
