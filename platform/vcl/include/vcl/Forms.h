#pragma once

// Forms: top-level windows of the desktop with their controls. A form also has a hidden
// 16-bit window of its own, so that messages sent to every top-level window reach it.
//
// A form class registers its fields and published methods and names its design in its
// constructor; TApplication::CreateForm then calls AfterConstruction(), which reads the
// design and raises OnCreate. The desktop window is made when the form is first shown, from
// the form's properties and its controls as they are then.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/Desktop.h"
#include "vcl/Controls.h"
#include "vcl/Messages.h"
#include "win16/Types.h"

namespace vcl {

enum class TCloseAction { caNone, caHide, caFree, caMinimize };
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;

enum class TPosition { poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter };

class TForm : public TWinControl {
public:
    explicit TForm(TComponent* owner);
    ~TForm() override;
    std::string_view ClassName() const override { return "TForm"; }

    // Reads the design and raises OnCreate; an exception from OnCreate is shown in the
    // standard error box and the form is made all the same.
    virtual void AfterConstruction();

    win16::HWND Handle() const { return handle_; }

    bool Visible() const;
    void SetVisible(bool visible);
    void Show();
    void Hide();
    // Raises OnClose with the action caHide; caNone keeps the form; for the main form any
    // other action ends the application's loop, else caHide and caMinimize hide the form and
    // caFree frees it once the running event is over.
    void Close();
    void BringToFront();
    // Frees the form once the running event is over.
    void Release();

    // The outer frame's position on the screen: where the user left it while shown.
    int Left() const;
    int Top() const;
    void SetLeft(int left);
    void SetTop(int top);
    // Outer size; the client area is the outer size less the frame of a bordered form.
    void SetClientWidth(int width);
    void SetClientHeight(int height);
    int ClientWidth() const;
    int ClientHeight() const;

    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle style) { borderStyle_ = style; }
    TPosition Position() const { return position_; }
    void SetPosition(TPosition position) { position_ = position; }
    void SetFont(std::string name, int height);

    TNotifyEvent OnCreate;
    TCloseEvent OnClose;

    // Frame of a bordered form: left and right edges, and top edge with the caption and bottom.
    static constexpr int kFrameWidth = 8;
    static constexpr int kFrameHeight = 27;

    void ControlChanged(TControl* control) override;
    void ControlGone(TControl* control) override;
    std::optional<desktop::Rect> ShownBounds(const TControl* control) const override;

protected:
    void SetDesign(std::string design) { design_ = std::move(design); }
    // Every message of the form's 16-bit window: WM_CLOSE closes the form, the end-of-session
    // query is answered yes. Result is preset to 0.
    virtual void WndProc(TMessage& message);
    bool ReadProperty(std::string_view name, const DesignValue& value,
                      DesignReader& reader) override;

private:
    void MakeWindow();
    desktop::WindowSpec WindowSpec();
    void AddControls(const TWinControl& parent, desktop::Point origin,
                     std::vector<desktop::ControlSpec>& specs);
    std::optional<std::size_t> ShownIndex(const TControl* control) const;
    void ControlClicked(std::size_t index);

    win16::HWND handle_ = 0;
    std::string design_;
    std::unique_ptr<desktop::Window> window_;
    std::vector<TControl*> shownControls_;
    bool visible_ = false;
    TBorderStyle borderStyle_ = TBorderStyle::bsSizeable;
    TPosition position_ = TPosition::poDesigned;
    std::string fontName_ = "System";
    int fontHeight_ = 13;
};

}  // namespace vcl
