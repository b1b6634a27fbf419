#pragma once

// TTrayIcon: one icon with a tip in the shell's tray. It declares Shell_NotifyIcon through the
// 32-bit call bridge when it is made (and ends the program with exit code 0 when it cannot),
// sends every request to the shell through Invoke32, and turns the shell's callback message
// into mouse events. It also answers the system's query before the session ends: unless
// OnCloseQuery objects, it takes itself out of the tray and frees itself.
//
// Published, in this order (after TComponent's): Enabled, Icon, OnClick, OnDblClick,
// OnMouseDown, OnMouseUp, OnCloseQuery, Tip. A design names the icon by its resource
// (Icon = 'MAINICON'), which loads into the icon object without a request to the shell.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "tray/NotifyIconData.h"
#include "vcl/Component.h"
#include "vcl/Events.h"
#include "vcl/Graphics.h"
#include "vcl/Messages.h"
#include "win16/Types.h"

namespace tray {

using TTrayIconDefaultEvent = std::function<void(vcl::TObject* Sender, vcl::TMessage& Msg)>;

// Invoke32 as the component calls it.
using TNotifyProc = win16::DWORD (*)(win16::DWORD message, win16::FarPtr record,
                                     std::int32_t binding);

class TTrayIcon : public vcl::TComponent {
public:
    explicit TTrayIcon(vcl::TComponent* owner);
    // Takes the icon out of the tray first if it is in.
    ~TTrayIcon() override;
    std::string_view ClassName() const override { return "TTrayIcon"; }

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value);

    // The component's own icon object; a handle set into it shows with the next request.
    vcl::TIcon* Icon() const { return FIcon.get(); }
    void SetIcon(const vcl::TIcon& icon);

    const vcl::TMouseEvent& OnClick() const { return FOnClick; }
    void SetOnClick(vcl::TMouseEvent handler) { FOnClick = std::move(handler); }
    const vcl::TMouseEvent& OnDblClick() const { return FOnDblClick; }
    void SetOnDblClick(vcl::TMouseEvent handler) { FOnDblClick = std::move(handler); }
    const vcl::TMouseEvent& OnMouseDown() const { return FOnMouseDown; }
    void SetOnMouseDown(vcl::TMouseEvent handler) { FOnMouseDown = std::move(handler); }
    const vcl::TMouseEvent& OnMouseUp() const { return FOnMouseUp; }
    void SetOnMouseUp(vcl::TMouseEvent handler) { FOnMouseUp = std::move(handler); }
    const TTrayIconDefaultEvent& OnCloseQuery() const { return FOnCloseQuery; }
    void SetOnCloseQuery(TTrayIconDefaultEvent handler) { FOnCloseQuery = std::move(handler); }

    std::string Tip() const { return FIconData.Tip(); }
    // Keeps at most 63 characters.
    void SetTip(std::string_view tip);

    // Refills the record from the component's state.
    void FillIconData();
    // Refills the record and, while the icon is in the tray, sends it as a modification.
    void UpdateIcon();

    // The hidden window's method.
    void WndProc(vcl::TMessage& message);

    void DoMouseDown(vcl::TObject* Sender, vcl::TMouseButton Button, vcl::TShiftState Shift,
                     std::int16_t X, std::int16_t Y);
    void DoMouseUp(vcl::TObject* Sender, vcl::TMouseButton Button, vcl::TShiftState Shift,
                   std::int16_t X, std::int16_t Y);
    void DoClick(vcl::TObject* Sender, vcl::TMouseButton Button, vcl::TShiftState Shift,
                 std::int16_t X, std::int16_t Y);
    void DoDblClick(vcl::TObject* Sender, vcl::TMouseButton Button, vcl::TShiftState Shift,
                    std::int16_t X, std::int16_t Y);
    // Lets the session end (Msg.Result 1) and frees the component, unless OnCloseQuery sets
    // Msg.WParam to 0.
    void DoCloseQuery(vcl::TObject* Sender, vcl::TMessage& Msg);

    win16::HWND Window() const { return FWindow; }
    const NotifyIconData& IconData() const { return FIconData; }

protected:
    bool ReadProperty(std::string_view name, const vcl::DesignValue& value,
                      vcl::DesignReader& reader) override;

private:
    void Notify(win16::DWORD message);

    bool FEnabled = false;
    win16::HWND FWindow = 0;
    std::unique_ptr<vcl::TIcon> FIcon;
    vcl::TMouseEvent FOnClick;
    vcl::TMouseEvent FOnDblClick;
    vcl::TMouseEvent FOnMouseDown;
    vcl::TMouseEvent FOnMouseUp;
    TTrayIconDefaultEvent FOnCloseQuery;
    std::int32_t FBinding = 0;
    TNotifyProc FNotifyProc = nullptr;
    vcl::TWndMethod FWndMethod;
    std::int16_t FDownX = 0;
    std::int16_t FDownY = 0;
    NotifyIconData FIconData;
    // The record's far address, which the bridge turns into a flat one for the shell.
    win16::FarPtr FIconDataAddress = 0;
};

}  // namespace tray
