/*
 * Implements the visual controls and how each one is read from a design and described to the
 * desktop. A control sits in two structures: its owner, from TComponent, and its parent, a
 * TWinControl that lists it in controls_ without freeing it. Changes, removals and questions about
 * the bounds on screen climb from parent to parent. Spec builds the description in layers, with
 * TControl filling the common part and the derived class adding its kind and details. ReadProperty
 * works the same way in reverse: a class takes the names it knows and passes the others to its
 * base.
 */
#include "vcl/Controls.h"

#include <algorithm>

#include "vcl/Design.h"

namespace vcl {

namespace {

// The controls that a design can name.
[[maybe_unused]] const bool kRegistered = [] {
    // Runs during static initialization. The registry it fills is created on its first use, so the
    // order in which source files are initialized does not matter.
    RegisterClass<TPanel>("TPanel");
    RegisterClass<TImage>("TImage");
    RegisterClass<TLabel>("TLabel");
    RegisterClass<TEdit>("TEdit");
    RegisterClass<TButton>("TButton");
    return true;
}();

}  // namespace

TControl::TControl(TComponent* owner) : TComponent(owner) {}

TControl::~TControl() {
    // Takes the control off its parent's list, which would otherwise keep a dangling pointer.
    SetParent(nullptr);
}

void TControl::SetParent(TWinControl* parent) {
    if (parent == parent_) {
        return;
    }
    if (parent_ != nullptr) {
        // The parents are told while parent_ and the list still include the control, so they can
        // still find it in its place.
        parent_->ControlGone(this);
        auto& siblings = parent_->controls_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    parent_ = parent;
    if (parent_ != nullptr) {
        parent_->controls_.push_back(this);
    }
}

int TControl::Left() const {
    return bounds_.left;
}

int TControl::Top() const {
    return bounds_.top;
}

int TControl::Width() const {
    // The parents may know a size on screen that differs from the stored one. With a stored width
    // of 100 and a shown width of 80 the result is 80; without a parent or an answer it is 100.
    const auto shown = parent_ != nullptr ? parent_->ShownBounds(this) : std::nullopt;
    return shown ? shown->width : bounds_.width;
}

int TControl::Height() const {
    const auto shown = parent_ != nullptr ? parent_->ShownBounds(this) : std::nullopt;
    return shown ? shown->height : bounds_.height;
}

void TControl::SetBounds(int left, int top, int width, int height) {
    bounds_ = desktop::Rect{left, top, width, height};
}

void TControl::SetCaption(std::string caption) {
    // An unchanged caption ends here, so the parents are not notified for nothing.
    if (caption == caption_) {
        return;
    }
    caption_ = std::move(caption);
    if (parent_ != nullptr) {
        parent_->ControlChanged(this);
    }
}

void TControl::Click() {
    Raise(OnClick, this);
}

desktop::ControlSpec TControl::Spec() const {
    desktop::ControlSpec spec;
    spec.name = Name();
    // These are the stored bounds, not the shown ones that Width and Height prefer.
    spec.bounds = bounds_;
    spec.text = caption_;
    spec.background = ColorToArgb(color_);
    spec.tabOrder = tabOrder_;
    return spec;
}

bool TControl::ReadProperty(std::string_view name, const DesignValue& value, DesignReader& reader) {
    if (name == "Left") {
        SetLeft(value.AsInteger());
    } else if (name == "Top") {
        SetTop(value.AsInteger());
    } else if (name == "Width") {
        SetWidth(value.AsInteger());
    } else if (name == "Height") {
        SetHeight(value.AsInteger());
    } else if (name == "Caption") {
        SetCaption(value.AsString());
    } else if (name == "Color") {
        SetColor(value.AsColor());
    } else if (name == "TabOrder") {
        SetTabOrder(value.AsInteger());
    } else if (name == "OnClick") {
        OnClick = reader.Method<TNotifyEvent>(value);
    } else {
        // Names that no branch knows go to TComponent, whose false makes the reader report an
        // unknown property.
        return TComponent::ReadProperty(name, value, reader);
    }
    return true;
}

TWinControl::~TWinControl() {
    // The children outlive this list, as their owner frees them. parent_ is cleared directly,
    // because SetParent would erase from controls_ while this loop walks over it. The control's
    // own place in its parent is given up afterwards, in ~TControl.
    for (TControl* control : controls_) {
        control->parent_ = nullptr;
    }
}

void TWinControl::ControlChanged(TControl* control) {
    if (Parent() != nullptr) {
        Parent()->ControlChanged(control);
    }
}

void TWinControl::ControlGone(TControl* control) {
    if (Parent() != nullptr) {
        Parent()->ControlGone(control);
    }
}

std::optional<desktop::Rect> TWinControl::ShownBounds(const TControl* control) const {
    // The question climbs until a parent answers it; at a control without a parent it ends with no
    // value, and the caller falls back to its stored size.
    return Parent() != nullptr ? Parent()->ShownBounds(control) : std::nullopt;
}

bool TWinControl::ReadChild(TComponent* child) {
    // A component that is no control is refused, which leaves it to the reader to decide whether
    // the outermost component may hold it.
    auto* control = dynamic_cast<TControl*>(child);
    if (control == nullptr) {
        return false;
    }
    control->SetParent(this);
    return true;
}

desktop::ControlSpec TPanel::Spec() const {
    desktop::ControlSpec spec = TControl::Spec();
    spec.kind = desktop::ControlKind::Panel;
    spec.border =
        borderStyle_ == TBorderStyle::bsNone ? desktop::Border::None : desktop::Border::Single;
    spec.borderWidth = borderWidth_;
    return spec;
}

bool TPanel::ReadProperty(std::string_view name, const DesignValue& value, DesignReader& reader) {
    if (name == "BorderStyle") {
        SetBorderStyle(value.AsEnum<TBorderStyle>(
            {{"bsNone", TBorderStyle::bsNone}, {"bsSingle", TBorderStyle::bsSingle}}));
    } else if (name == "BorderWidth") {
        SetBorderWidth(value.AsInteger());
    } else {
        return TWinControl::ReadProperty(name, value, reader);
    }
    return true;
}

void TImage::SetAutoSize(bool autoSize) {
    autoSize_ = autoSize;
    FitPicture();
}

void TImage::SetPicture(desktop::Image picture) {
    picture_ = std::move(picture);
    FitPicture();
}

// Both setters call this, so AutoSize and Picture may come in either order. The position stays and
// the size is replaced: stored bounds of 10, 20, 50, 50 and a picture of 32 by 16 give 10, 20, 32,
// 16. An empty picture leaves the bounds as they are.
void TImage::FitPicture() {
    if (autoSize_ && !picture_.empty()) {
        const desktop::Rect bounds = StoredBounds();
        SetBounds(bounds.left, bounds.top, picture_.width, picture_.height);
    }
}

desktop::ControlSpec TImage::Spec() const {
    desktop::ControlSpec spec = TControl::Spec();
    spec.kind = desktop::ControlKind::Image;
    // TControl::Spec has copied the caption and the colour; an image passes on neither.
    spec.text.clear();
    spec.picture = picture_;
    spec.background = 0;
    return spec;
}

bool TImage::ReadProperty(std::string_view name, const DesignValue& value, DesignReader& reader) {
    if (name == "AutoSize") {
        SetAutoSize(value.AsBoolean());
    } else if (name == "Picture") {
        try {
            SetPicture(LoadResourcePicture(value.AsString()));
        } catch (const EResNotFound& error) {
            // Reported through the value, so that a missing resource becomes an error of the
            // design instead of escaping as EResNotFound.
            value.Fail(error.Message());
        }
    } else {
        return TControl::ReadProperty(name, value, reader);
    }
    return true;
}

TLabel::TLabel(TComponent* owner) : TControl(owner) {
    // A starting colour only; a Color line in the design is read after construction and replaces
    // it.
    SetColor(clBtnFace);
}

desktop::ControlSpec TLabel::Spec() const {
    desktop::ControlSpec spec = TControl::Spec();
    spec.kind = desktop::ControlKind::Label;
    spec.autoSize = autoSize_;
    return spec;
}

bool TLabel::ReadProperty(std::string_view name, const DesignValue& value, DesignReader& reader) {
    if (name == "AutoSize") {
        SetAutoSize(value.AsBoolean());
        return true;
    }
    return TControl::ReadProperty(name, value, reader);
}

TEdit::TEdit(TComponent* owner) : TControl(owner) {
    SetColor(clWindow);
}

desktop::ControlSpec TEdit::Spec() const {
    desktop::ControlSpec spec = TControl::Spec();
    spec.kind = desktop::ControlKind::Edit;
    return spec;
}

bool TEdit::ReadProperty(std::string_view name, const DesignValue& value, DesignReader& reader) {
    if (name == "Text") {
        SetText(value.AsString());
        return true;
    }
    // Refused here because TControl would accept it: an edit takes its content from Text, and a
    // Caption line is reported as an unknown property.
    if (name == "Caption") {
        return false;
    }
    return TControl::ReadProperty(name, value, reader);
}

desktop::ControlSpec TButton::Spec() const {
    desktop::ControlSpec spec = TControl::Spec();
    spec.kind = desktop::ControlKind::Button;
    return spec;
}

}  // namespace vcl
