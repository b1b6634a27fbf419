/*
 * Declares the window that the desktop hands to the program and that the scene lists by address.
 * The program drives it through the overridden methods, while name, controlIndex, events and view
 * expose its contents to the rest of the headless desktop.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Scene.h"
#include "desktop/Desktop.h"
#include "desktop/headless/HeadlessDesktop.h"

namespace desktop::headless {

class HeadlessWindow final : public Window {
public:
    HeadlessWindow(std::weak_ptr<Scene> scene, const WindowSpec& spec, WindowEvents events);
    ~HeadlessWindow() override;

    void show() override;
    void hide() override;
    void raise() override;
    bool visible() const override { return visible_; }
    void moveTo(Point topLeft) override;
    Point position() const override { return {frame_.left, frame_.top}; }
    void setControlText(std::size_t control, std::string_view text) override;
    Rect controlBounds(std::size_t control) const override { return bounds_.at(control); }

    const std::string& name() const { return name_; }
    // The index of the control of that name in the window's design.
    std::optional<std::size_t> controlIndex(std::string_view name) const;
    const WindowEvents& events() const { return events_; }
    WindowView view() const;

private:
    void write(const std::string& line) const;

    std::weak_ptr<Scene> scene_;
    std::string name_;
    std::string caption_;
    // The design as given; later texts and bounds go into texts_ and bounds_, which hold one entry
    // per control in the same order, so one index serves all three.
    std::vector<ControlSpec> controls_;
    WindowEvents events_;
    bool visible_ = false;
    Rect frame_;
    std::vector<std::string> texts_;
    std::vector<Rect> bounds_;
};

}  // namespace desktop::headless
