/*
 * Shows an icon in the notification area from a 16-bit program and turns the shell's callbacks
 * into component events. Setters write into the FIconData record, and Notify hands its far address
 * to Shell_NotifyIcon through the binding made in the constructor. Mouse actions come back to the
 * component's own window, where WndProc picks an operation from kMouseMessages, and the Do methods
 * raise the events. Handlers may free the component, so code that runs after an event checks a
 * TComponentRef or leaves the members alone.
 */
#include "tray/TrayIcon.h"

#include <array>

#include "tray/Bridge32.h"
#include "vcl/Design.h"
#include "vcl/Exceptions.h"
#include "vcl/System.h"
#include "win16/GlobalMemory.h"
#include "win16/User.h"

namespace tray {

namespace {

using IconField = NotifyIconData::Field;
using MouseOperation = void (TTrayIcon::*)(vcl::TObject*, vcl::TMouseButton, vcl::TShiftState,
                                           std::int16_t, std::int16_t);

struct MouseMessage {
    win16::UINT message;
    MouseOperation operation;
    vcl::TMouseButton button;
};

constexpr std::array<MouseMessage, 9> kMouseMessages{{
    {win16::WM_LBUTTONDOWN, &TTrayIcon::DoMouseDown, vcl::TMouseButton::mbLeft},
    {win16::WM_LBUTTONUP, &TTrayIcon::DoMouseUp, vcl::TMouseButton::mbLeft},
    {win16::WM_LBUTTONDBLCLK, &TTrayIcon::DoDblClick, vcl::TMouseButton::mbLeft},
    {win16::WM_RBUTTONDOWN, &TTrayIcon::DoMouseDown, vcl::TMouseButton::mbRight},
    {win16::WM_RBUTTONUP, &TTrayIcon::DoMouseUp, vcl::TMouseButton::mbRight},
    {win16::WM_RBUTTONDBLCLK, &TTrayIcon::DoDblClick, vcl::TMouseButton::mbRight},
    {win16::WM_MBUTTONDOWN, &TTrayIcon::DoMouseDown, vcl::TMouseButton::mbMiddle},
    {win16::WM_MBUTTONUP, &TTrayIcon::DoMouseUp, vcl::TMouseButton::mbMiddle},
    {win16::WM_MBUTTONDBLCLK, &TTrayIcon::DoDblClick, vcl::TMouseButton::mbMiddle},
}};

// The initialiser runs at program start for its side effect: registering the class lets it be
// created by name.
[[maybe_unused]] const bool kRegistered = [] {
    vcl::RegisterClass("TTrayIcon", [](vcl::TComponent* owner) { return new TTrayIcon(owner); });
    return true;
}();

}  // namespace

TTrayIcon::TTrayIcon(vcl::TComponent* owner) : vcl::TComponent(owner) {
    FNotifyProc = Invoke32;
    // The letters describe the two arguments Notify passes: the message as a number, then the
    // record as a pointer. MasksOf turns "ip" into pointer mask 1, bit 0 being the last argument.
    // BindFailed also stays true after an earlier failed Bind32, which stops the program here too.
    FBinding = Bind32("Shell_NotifyIcon", "shell32", "ip");
    if (BindFailed()) {
        vcl::Halt(0);
    }
    FWndMethod = [this](vcl::TMessage& message) { WndProc(message); };
    FWindow = vcl::AllocateHWnd(FWndMethod);
    FIconData.Set(IconField::cbSize, NotifyIconData::kSize);
    // The alias refers to the record's own bytes, so later changes to them reach the shell without
    // a new address.
    FIconDataAddress = win16::AliasMemory(FIconData.Bytes().data(),
                                          static_cast<win16::WORD>(NotifyIconData::kSize));
    FIcon = std::make_unique<vcl::TIcon>();
    FillIconData();
    FIconData.SetTip("");
}

TTrayIcon::~TTrayIcon() {
    // The icon is removed first, while the window it names and the alias that Notify passes still
    // exist.
    if (FEnabled) {
        SetEnabled(false);
    }
    FIcon.reset();
    vcl::DeallocateHWnd(FWindow);
    win16::FreeAlias(FIconDataAddress);
}

// The binding number comes after the arguments because Invoke32Frame looks for it there.
void TTrayIcon::Notify(win16::DWORD message) {
    FNotifyProc(message, FIconDataAddress, FBinding);
}

void TTrayIcon::SetEnabled(bool value) {
    if (value == FEnabled) {
        return;
    }
    if (value) {
        FillIconData();
        Notify(NIM_ADD);
    } else {
        // The shell finds the icon by window and id; the record goes as it stands.
        Notify(NIM_DELETE);
    }
    FEnabled = value;
}

void TTrayIcon::SetIcon(const vcl::TIcon& icon) {
    FIcon->Assign(icon);
    UpdateIcon();
}

void TTrayIcon::SetTip(std::string_view tip) {
    FIconData.SetTip(tip);
    UpdateIcon();
}

// The flags are built anew from what is present: an icon without a tip gives NIF_MESSAGE and
// NIF_ICON. The handle is read from FIcon again because assigning another icon can change it.
void TTrayIcon::FillIconData() {
    win16::DWORD flags = 0;
    if (FIcon->Empty()) {
        FIconData.Set(IconField::hIcon, 0);
    } else {
        FIconData.Set(IconField::hIcon, FIcon->Handle());
        flags |= NIF_ICON;
    }
    FIconData.Set(IconField::hWnd, FWindow);
    FIconData.Set(IconField::uCallbackMessage, kTrayCallbackMessage);
    flags |= NIF_MESSAGE;
    if (!FIconData.Tip().empty()) {
        flags |= NIF_TIP;
    }
    FIconData.Set(IconField::uFlags, flags);
}

void TTrayIcon::UpdateIcon() {
    FillIconData();
    // A disabled icon is unknown to the shell, so just the record changes; SetEnabled sends it
    // later with NIM_ADD.
    if (FEnabled) {
        Notify(NIM_MODIFY);
    }
}

void TTrayIcon::WndProc(vcl::TMessage& message) {
    if (message.Msg == kTrayCallbackMessage) {
        // Where the cursor is now, not where the mouse action took place.
        win16::POINT cursor;
        win16::GetCursorPos(&cursor);
        const win16::UINT mouse = win16::LOWORD(static_cast<win16::DWORD>(message.LParam));
        for (const MouseMessage& entry : kMouseMessages) {
            if (entry.message == mouse) {
                (this->*entry.operation)(this, entry.button, vcl::TShiftState{}, cursor.x,
                                         cursor.y);
                // The handler may have freed the component, so nothing after this touches its
                // members.
                break;
            }
        }
    } else if (message.Msg == win16::WM_QUERYENDSESSION) {
        DoCloseQuery(this, message);
    }
}

void TTrayIcon::DoMouseDown(vcl::TObject* Sender, vcl::TMouseButton Button, vcl::TShiftState Shift,
                            std::int16_t X, std::int16_t Y) {
    FDownX = X;
    FDownY = Y;
    vcl::Raise(FOnMouseDown, Sender, Button, Shift, X, Y);
}

void TTrayIcon::DoMouseUp(vcl::TObject* Sender, vcl::TMouseButton Button, vcl::TShiftState Shift,
                          std::int16_t X, std::int16_t Y) {
    // A handler may free the component (a modal menu lets the end-of-session query in).
    const vcl::TComponentRef<TTrayIcon> self(this);
    vcl::Raise(FOnMouseUp, Sender, Button, Shift, X, Y);
    if (self.get() == nullptr) {
        return;
    }
    // A click needs the button to go up exactly where it went down: down at (100, 40) and up at
    // (101, 40) gives none.
    if (X == FDownX && Y == FDownY) {
        DoClick(Sender, Button, Shift, X, Y);
        if (self.get() == nullptr) {
            return;
        }
    }
    // A double click ends with a button-up that had no DoMouseDown before it. With the point
    // cleared, that one raises no second click unless the cursor is at (0, 0).
    FDownX = 0;
    FDownY = 0;
}

void TTrayIcon::DoClick(vcl::TObject* Sender, vcl::TMouseButton Button, vcl::TShiftState Shift,
                        std::int16_t X, std::int16_t Y) {
    vcl::Raise(FOnClick, Sender, Button, Shift, X, Y);
}

void TTrayIcon::DoDblClick(vcl::TObject* Sender, vcl::TMouseButton Button, vcl::TShiftState Shift,
                           std::int16_t X, std::int16_t Y) {
    vcl::Raise(FOnDblClick, Sender, Button, Shift, X, Y);
}

void TTrayIcon::DoCloseQuery(vcl::TObject* Sender, vcl::TMessage& Msg) {
    // The answer is yes unless a handler sets WParam to 0; then the component stays and Result is
    // left as it was.
    Msg.WParam = 1;
    const vcl::TComponentRef<TTrayIcon> self(this);
    vcl::Raise(FOnCloseQuery, Sender, Msg);
    if (Msg.WParam != 0) {
        // If a handler has already freed the component, self gives null and the delete below does
        // nothing.
        Msg.Result = 1;
        // The answer travels back in the host's record, which the component does not own.
        delete self.get();
    }
}

bool TTrayIcon::ReadProperty(std::string_view name, const vcl::DesignValue& value,
                             vcl::DesignReader& reader) {
    if (name == "Enabled") {
        SetEnabled(value.AsBoolean());
    } else if (name == "Icon") {
        // A missing icon resource is reported against this property value instead of passing out
        // as EResNotFound.
        try {
            FIcon->LoadFromResourceName(value.AsString());
        } catch (const vcl::EResNotFound& error) {
            value.Fail(error.Message());
        }
    } else if (name == "OnClick") {
        SetOnClick(reader.Method<vcl::TMouseEvent>(value));
    } else if (name == "OnDblClick") {
        SetOnDblClick(reader.Method<vcl::TMouseEvent>(value));
    } else if (name == "OnMouseDown") {
        SetOnMouseDown(reader.Method<vcl::TMouseEvent>(value));
    } else if (name == "OnMouseUp") {
        SetOnMouseUp(reader.Method<vcl::TMouseEvent>(value));
    } else if (name == "OnCloseQuery") {
        SetOnCloseQuery(reader.Method<TTrayIconDefaultEvent>(value));
    } else if (name == "Tip") {
        SetTip(value.AsString());
    } else {
        return vcl::TComponent::ReadProperty(name, value, reader);
    }
    return true;
}

}  // namespace tray
