#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "desktop/Desktop.h"

namespace desktop::qt {

class FormWidget;

// A top-level window with its controls, built from its WindowSpec. `hidden` is called
// whenever the window has been hidden.
class QtWindow final : public Window {
public:
    QtWindow(const WindowSpec& spec, WindowEvents events, std::function<void()> hidden);
    ~QtWindow() override;

    void show() override;
    void hide() override;
    void raise() override;
    bool visible() const override;
    void moveTo(Point topLeft) override;
    Point position() const override;
    void setControlText(std::size_t control, std::string_view text) override;
    Rect controlBounds(std::size_t control) const override;

    // The widget, or null once the desktop has taken it away.
    QWidget* widget() const;

private:
    QPointer<FormWidget> form_;
    std::function<void()> hidden_;
};

}  // namespace desktop::qt
