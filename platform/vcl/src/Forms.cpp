/*
 * Runs a form on two windows: a message handle that lives as long as the form, and a desktop
 * window made at the first Show. Until then properties are only stored, and WindowSpec gathers
 * them when the window is made. Building that spec also fills shownControls_, whose positions are
 * the indexes by which clicks, text updates and bounds queries match controls with the desktop's
 * own. Closing may end in Release, which posts a message to the handle so that WndProc deletes the
 * form later.
 */
#include "vcl/Forms.h"

#include <algorithm>
#include <cstdlib>

#include "Dispatch.h"
#include "vcl/Application.h"
#include "vcl/Design.h"
#include "win16/Windows.h"

namespace vcl {
namespace {

constexpr win16::UINT CM_RELEASE = 0xB021;

}  // namespace

TForm::TForm(TComponent* owner) : TWinControl(owner) {
    SetColor(clBtnFace);
    handle_ = AllocateHWnd([this](TMessage& message) { WndProc(message); });
}

TForm::~TForm() {
    // Components go while window_ and shownControls_ still exist. The handle's procedure captures
    // this, so the handle must go before the form's memory does.
    Destroying();
    DestroyComponents();
    window_.reset();
    DeallocateHWnd(handle_);
    Application.FormGone(this);
}

void TForm::AfterConstruction() {
    // Read before OnCreate, so that the handler finds the designed properties already set.
    if (!design_.empty()) {
        DesignReader::Read(*this, design_);
    }
    // OnCreate may delete the form. The reference then gives null, and visible_ is not read from
    // freed memory.
    const TComponentRef<TForm> self(this);
    detail::GuardEvent([&] { Raise(OnCreate, this); });
    if (self.get() != nullptr && visible_) {
        Show();
    }
}

bool TForm::Visible() const {
    return window_ != nullptr && window_->visible();
}

void TForm::SetVisible(bool visible) {
    if (visible) {
        Show();
    } else {
        Hide();
    }
}

void TForm::Show() {
    visible_ = true;
    // Made once and kept through Hide, so a later Show brings back the same window and the indexes
    // in shownControls_ stay valid.
    if (!window_) {
        MakeWindow();
    }
    window_->show();
}

void TForm::Hide() {
    visible_ = false;
    if (window_) {
        window_->hide();
    }
}

void TForm::Close() {
    // The action when no handler changes it. caNone keeps even the main form open; with another
    // action the main form ends the program, and only other forms are released or hidden.
    TCloseAction action = TCloseAction::caHide;
    Raise(OnClose, this, action);
    if (action == TCloseAction::caNone) {
        return;
    }
    if (Application.MainForm() == this) {
        Application.Terminate();
    } else if (action == TCloseAction::caFree) {
        Release();
    } else {
        Hide();
    }
}

void TForm::BringToFront() {
    if (window_) {
        window_->raise();
    }
}

void TForm::Release() {
    // Returns at once and leaves the form alive until the message is handled, so a handler of the
    // form can call this and still finish.
    win16::PostMessage(handle_, CM_RELEASE, 0, 0);
}

int TForm::Left() const {
    // Once a window exists its own position counts, as it can differ from the stored one.
    return window_ ? window_->position().x : TControl::Left();
}

int TForm::Top() const {
    return window_ ? window_->position().y : TControl::Top();
}

void TForm::SetLeft(int left) {
    TControl::SetLeft(left);
    if (window_) {
        window_->moveTo(desktop::Point{left, Top()});
    }
}

void TForm::SetTop(int top) {
    TControl::SetTop(top);
    if (window_) {
        window_->moveTo(desktop::Point{Left(), top});
    }
}

void TForm::SetClientWidth(int width) {
    // Width is stored with the frame included: 300 becomes 300 + kFrameWidth, or stays 300 for
    // bsNone. ClientWidth takes the same amount off again. The border style at the time of the
    // call decides.
    TControl::SetWidth(width + (borderStyle_ == TBorderStyle::bsNone ? 0 : kFrameWidth));
}

void TForm::SetClientHeight(int height) {
    TControl::SetHeight(height + (borderStyle_ == TBorderStyle::bsNone ? 0 : kFrameHeight));
}

int TForm::ClientWidth() const {
    return Width() - (borderStyle_ == TBorderStyle::bsNone ? 0 : kFrameWidth);
}

int TForm::ClientHeight() const {
    return Height() - (borderStyle_ == TBorderStyle::bsNone ? 0 : kFrameHeight);
}

void TForm::SetFont(std::string name, int height) {
    fontName_ = std::move(name);
    fontHeight_ = height;
}

void TForm::ControlChanged(TControl* control) {
    // Without a window there is nothing to update, since WindowSpec reads the current text when it
    // makes one.
    if (const auto index = ShownIndex(control); index && window_) {
        window_->setControlText(*index, control->Spec().text);
    }
}

void TForm::ControlGone(TControl* control) {
    // The slot is emptied and not erased, because erasing would shift the indexes the desktop
    // window still uses. When B goes from A, B, C, the list becomes A, null, C and C keeps index
    // 2.
    std::replace(shownControls_.begin(), shownControls_.end(), control,
                 static_cast<TControl*>(nullptr));
}

std::optional<desktop::Rect> TForm::ShownBounds(const TControl* control) const {
    if (const auto index = ShownIndex(control); index && window_) {
        return window_->controlBounds(*index);
    }
    return std::nullopt;
}

void TForm::WndProc(TMessage& message) {
    switch (message.Msg) {
        case win16::WM_CLOSE:
            Close();
            break;
        case win16::WM_QUERYENDSESSION:
            // A nonzero answer agrees to the end of the session; the record starts with 0.
            message.Result = 1;
            break;
        case CM_RELEASE:
            // AllocateHWnd calls this through a copy of the handler and keeps the message on its
            // stack, so returning from here touches nothing of the deleted form.
            delete this;
            break;
        default:
            break;
    }
}

bool TForm::ReadProperty(std::string_view name, const DesignValue& value, DesignReader& reader) {
    if (name == "BorderStyle") {
        SetBorderStyle(
            value.AsEnum<TBorderStyle>({{"bsNone", TBorderStyle::bsNone},
                                        {"bsSingle", TBorderStyle::bsSingle},
                                        {"bsSizeable", TBorderStyle::bsSizeable},
                                        {"bsDialog", TBorderStyle::bsDialog},
                                        {"bsToolWindow", TBorderStyle::bsToolWindow},
                                        {"bsSizeToolWin", TBorderStyle::bsSizeToolWin}}));
    } else if (name == "Position") {
        SetPosition(value.AsEnum<TPosition>({{"poDesigned", TPosition::poDesigned},
                                             {"poDefault", TPosition::poDefault},
                                             {"poDefaultPosOnly", TPosition::poDefaultPosOnly},
                                             {"poDefaultSizeOnly", TPosition::poDefaultSizeOnly},
                                             {"poScreenCenter", TPosition::poScreenCenter}}));
    } else if (name == "ClientWidth") {
        SetClientWidth(value.AsInteger());
    } else if (name == "ClientHeight") {
        SetClientHeight(value.AsInteger());
    } else if (name == "Visible") {
        // Only stored while the design is read; AfterConstruction shows the form after OnCreate
        // has run.
        visible_ = value.AsBoolean();
    } else if (name == "Font.Name") {
        SetFont(value.AsString(), fontHeight_);
    } else if (name == "Font.Height") {
        // The sign is dropped, so -11 is stored as 11. Name and height arrive separately, and each
        // call passes the other's current value on.
        SetFont(fontName_, std::abs(value.AsInteger()));
    } else if (name == "OnCreate") {
        OnCreate = reader.Method<TNotifyEvent>(value);
    } else if (name == "OnClose") {
        OnClose = reader.Method<TCloseEvent>(value);
    } else if (name == "TabOrder") {
        // Answered here, so TWinControl does not get to take a tab order for a form.
        return false;
    } else {
        return TWinControl::ReadProperty(name, value, reader);
    }
    return true;
}

void TForm::MakeWindow() {
    desktop::WindowEvents events;
    // ControlClicked guards the click itself, while the two events below need a guard around them.
    events.clicked = [this](std::size_t index) { ControlClicked(index); };
    events.clickedOnWindow = [this] { detail::GuardEvent([this] { Click(); }); };
    events.closeRequested = [this] { detail::GuardEvent([this] { Close(); }); };
    window_ = desktop::current().createWindow(WindowSpec(), std::move(events));
}

desktop::WindowSpec TForm::WindowSpec() {
    desktop::WindowSpec spec;
    spec.name = Name();
    spec.text = Caption();
    spec.frame = borderStyle_ == TBorderStyle::bsNone ? desktop::WindowFrame::Borderless
                                                      : desktop::WindowFrame::Dialog;
    spec.placement = position_ == TPosition::poScreenCenter ? desktop::WindowPlacement::ScreenCentre
                                                            : desktop::WindowPlacement::AtPosition;
    spec.position = desktop::Point{TControl::Left(), TControl::Top()};
    spec.size = borderStyle_ == TBorderStyle::bsNone
                    ? desktop::Size{ClientWidth(), ClientHeight()}
                    : desktop::Size{TControl::Width(), TControl::Height()};
    spec.font = fontName_;
    spec.fontHeight = fontHeight_;
    // Rebuilt together with spec.controls, one entry for each in the same order, so that an index
    // means the same control on both sides.
    shownControls_.clear();
    AddControls(*this, desktop::Point{0, 0}, spec.controls);
    return spec;
}

// Walks the controls depth first, each parent before its children, and turns positions relative to
// a parent into positions relative to the form. A panel at 10, 20 holding a button at 5, 5 puts
// the button at 15, 25.
void TForm::AddControls(const TWinControl& parent, desktop::Point origin,
                        std::vector<desktop::ControlSpec>& specs) {
    for (int i = 0; i < parent.ControlCount(); ++i) {
        TControl* control = parent.Controls(i);
        desktop::ControlSpec spec = control->Spec();
        spec.bounds.left += origin.x;
        spec.bounds.top += origin.y;
        // Taken before spec is moved away; it is the origin for the control's own children.
        const desktop::Point inner{spec.bounds.left, spec.bounds.top};
        specs.push_back(std::move(spec));
        shownControls_.push_back(control);
        if (const auto* holder = dynamic_cast<const TWinControl*>(control); holder != nullptr) {
            AddControls(*holder, inner, specs);
        }
    }
}

std::optional<std::size_t> TForm::ShownIndex(const TControl* control) const {
    const auto found = std::find(shownControls_.begin(), shownControls_.end(), control);
    if (found == shownControls_.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found - shownControls_.begin());
}

void TForm::ControlClicked(std::size_t index) {
    // An empty slot belongs to a control that has gone while the window still shows it.
    if (index >= shownControls_.size() || shownControls_[index] == nullptr) {
        return;
    }
    TControl* control = shownControls_[index];
    detail::GuardEvent([control] { control->Click(); });
}

}  // namespace vcl
