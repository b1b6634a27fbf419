#pragma once

// Controls that a form shows through the desktop. A control lies on a parent (a form or a
// panel) at a position relative to the parent's client area.

#include <optional>
#include <string>
#include <vector>

#include "desktop/Desktop.h"
#include "vcl/Component.h"
#include "vcl/Graphics.h"

namespace vcl {

class TWinControl;

class TControl : public TComponent {
public:
    explicit TControl(TComponent* owner);
    ~TControl() override;
    std::string_view ClassName() const override { return "TControl"; }
    bool HasParent() const override { return true; }

    TWinControl* Parent() const { return parent_; }
    void SetParent(TWinControl* parent);

    // Width and height are the shown ones while the control is on a window that has been
    // shown (an auto-sized label follows its text), else the stored ones.
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetBounds(int left, int top, int width, int height);
    void SetLeft(int left) { SetBounds(left, bounds_.top, bounds_.width, bounds_.height); }
    void SetTop(int top) { SetBounds(bounds_.left, top, bounds_.width, bounds_.height); }
    void SetWidth(int width) { SetBounds(bounds_.left, bounds_.top, width, bounds_.height); }
    void SetHeight(int height) { SetBounds(bounds_.left, bounds_.top, bounds_.width, height); }

    const std::string& Caption() const { return caption_; }
    void SetCaption(std::string caption);

    TColor Color() const { return color_; }
    void SetColor(TColor color) { color_ = color; }

    int TabOrder() const { return tabOrder_; }
    void SetTabOrder(int tabOrder) { tabOrder_ = tabOrder; }

    TNotifyEvent OnClick;
    virtual void Click();

    // How the desktop is to draw the control, with bounds relative to its parent.
    virtual desktop::ControlSpec Spec() const;

protected:
    bool ReadProperty(std::string_view name, const DesignValue& value,
                      DesignReader& reader) override;
    desktop::Rect StoredBounds() const { return bounds_; }

private:
    friend class TWinControl;
    TWinControl* parent_ = nullptr;
    desktop::Rect bounds_{0, 0, 0, 0};
    std::string caption_;
    TColor color_ = clBtnFace;
    int tabOrder_ = -1;
};

// A control that holds controls.
class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* owner) : TControl(owner) {}
    ~TWinControl() override;
    std::string_view ClassName() const override { return "TWinControl"; }

    int ControlCount() const { return static_cast<int>(controls_.size()); }
    TControl* Controls(int index) const { return controls_.at(static_cast<std::size_t>(index)); }

    // A control on this one, or below it, changed what the desktop shows of it.
    virtual void ControlChanged(TControl* control);
    // A control on this one, or below it, is going.
    virtual void ControlGone(TControl* control);
    // The shown bounds of a control below, in the window's client coordinates, if shown.
    virtual std::optional<desktop::Rect> ShownBounds(const TControl* control) const;

protected:
    bool ReadChild(TComponent* child) override;

private:
    friend class TControl;
    std::vector<TControl*> controls_;
};

enum class TBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };

class TPanel : public TWinControl {
public:
    explicit TPanel(TComponent* owner) : TWinControl(owner) {}
    std::string_view ClassName() const override { return "TPanel"; }

    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle style) { borderStyle_ = style; }
    int BorderWidth() const { return borderWidth_; }
    void SetBorderWidth(int width) { borderWidth_ = width; }

    desktop::ControlSpec Spec() const override;

protected:
    bool ReadProperty(std::string_view name, const DesignValue& value,
                      DesignReader& reader) override;

private:
    TBorderStyle borderStyle_ = TBorderStyle::bsNone;
    int borderWidth_ = 0;
};

class TImage : public TControl {
public:
    explicit TImage(TComponent* owner) : TControl(owner) {}
    std::string_view ClassName() const override { return "TImage"; }

    // With AutoSize the control takes the picture's size.
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool autoSize);
    const desktop::Image& Picture() const { return picture_; }
    void SetPicture(desktop::Image picture);

    desktop::ControlSpec Spec() const override;

protected:
    bool ReadProperty(std::string_view name, const DesignValue& value,
                      DesignReader& reader) override;

private:
    void FitPicture();
    bool autoSize_ = false;
    desktop::Image picture_;
};

class TLabel : public TControl {
public:
    explicit TLabel(TComponent* owner);
    std::string_view ClassName() const override { return "TLabel"; }

    // An auto-sized label takes the width of its text.
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool autoSize) { autoSize_ = autoSize; }

    desktop::ControlSpec Spec() const override;

protected:
    bool ReadProperty(std::string_view name, const DesignValue& value,
                      DesignReader& reader) override;

private:
    bool autoSize_ = true;
};

class TEdit : public TControl {
public:
    explicit TEdit(TComponent* owner);
    std::string_view ClassName() const override { return "TEdit"; }

    const std::string& Text() const { return Caption(); }
    void SetText(std::string text) { SetCaption(std::move(text)); }

    desktop::ControlSpec Spec() const override;

protected:
    bool ReadProperty(std::string_view name, const DesignValue& value,
                      DesignReader& reader) override;
};

class TButton : public TControl {
public:
    explicit TButton(TComponent* owner) : TControl(owner) {}
    std::string_view ClassName() const override { return "TButton"; }

    desktop::ControlSpec Spec() const override;
};

}  // namespace vcl
