/*
 * Models a window as a frame, a caption and the texts and bounds of its controls. The constructor
 * computes these from the design and enters the window in the scene; the destructor takes it out
 * again. Changes are always stored, but they reach the transcript only while the window is
 * visible, and calls that change nothing write nothing.
 */
#include "HeadlessWindow.h"

#include <algorithm>
#include <stdexcept>

#include "desktop/Quote.h"

namespace desktop::headless {
namespace {

// Multiplied by the size of the text in bytes: a label of 12 bytes becomes 96 pixels wide.
constexpr int kAutoSizePixelsPerCharacter = 8;

Rect outerFrame(const WindowSpec& spec, Size screen) {
    // The headless screen draws no frame, so the outer size is the client size of a
    // borderless window and the given outer size of a dialog alike.
    Rect frame{spec.position.x, spec.position.y, spec.size.width, spec.size.height};
    if (spec.placement == WindowPlacement::ScreenCentre) {
        // On an 800x600 screen a 200x100 window lands at 300,250. A window larger than the screen
        // gets a negative position.
        frame.left = (screen.width - frame.width) / 2;
        frame.top = (screen.height - frame.height) / 2;
    }
    return frame;
}

Rect boundsFor(const ControlSpec& control, std::string_view text) {
    Rect bounds = control.bounds;
    // An empty label keeps its designed width; the height never follows the text.
    if (control.autoSize && control.kind == ControlKind::Label && !text.empty()) {
        bounds.width = static_cast<int>(text.size()) * kAutoSizePixelsPerCharacter;
    }
    return bounds;
}

}  // namespace

HeadlessWindow::HeadlessWindow(std::weak_ptr<Scene> scene, const WindowSpec& spec,
                               WindowEvents events)
    : scene_(std::move(scene)),
      name_(spec.name),
      caption_(spec.text),
      controls_(spec.controls),
      events_(std::move(events)) {
    auto screen = scene_.lock();
    // Without a scene the screen counts as 0x0, which matters only to a centred window.
    frame_ = outerFrame(spec, screen ? screen->screen() : Size{});
    for (const ControlSpec& control : controls_) {
        texts_.push_back(control.text);
        bounds_.push_back(boundsFor(control, control.text));
    }
    if (screen) {
        screen->add(this);
    }
}

HeadlessWindow::~HeadlessWindow() {
    if (auto screen = scene_.lock()) {
        screen->remove(this);
    }
}

void HeadlessWindow::show() {
    if (visible_) {
        return;
    }
    visible_ = true;
    write("window " + name_ + " show " + std::to_string(frame_.left) + "," +
          std::to_string(frame_.top) + " " + std::to_string(frame_.width) + "x" +
          std::to_string(frame_.height) + " " + quote(caption_));
}

void HeadlessWindow::hide() {
    if (!visible_) {
        return;
    }
    visible_ = false;
    write("window " + name_ + " hide");
}

// The stacking order of windows is not part of what the transcript shows.
void HeadlessWindow::raise() {}

void HeadlessWindow::moveTo(Point topLeft) {
    if (topLeft == position()) {
        return;
    }
    // A hidden window moves silently, and the next show reports the new place.
    frame_.left = topLeft.x;
    frame_.top = topLeft.y;
    if (visible_) {
        write("window " + name_ + " move " + std::to_string(topLeft.x) + "," +
              std::to_string(topLeft.y));
    }
}

void HeadlessWindow::setControlText(std::size_t control, std::string_view text) {
    if (control >= controls_.size()) {
        throw std::out_of_range("window " + name_ + " has no control " + std::to_string(control));
    }
    if (texts_[control] == text) {
        return;
    }
    texts_[control] = std::string(text);
    // Computed from the design, not from the previous bounds, so a label that grew with a long
    // text returns to its designed width when emptied.
    bounds_[control] = boundsFor(controls_[control], text);
    if (visible_) {
        write("text " + name_ + "." + controls_[control].name + " " + quote(text));
    }
}

std::optional<std::size_t> HeadlessWindow::controlIndex(std::string_view name) const {
    auto found = std::find_if(controls_.begin(), controls_.end(),
                              [&](const ControlSpec& control) { return control.name == name; });
    if (found == controls_.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found - controls_.begin());
}

WindowView HeadlessWindow::view() const {
    return WindowView{visible_, frame_, texts_, bounds_};
}

void HeadlessWindow::write(const std::string& line) const {
    // Once the scene is gone the line is dropped, and the window goes on working without output.
    if (auto screen = scene_.lock()) {
        screen->write(line);
    }
}

}  // namespace desktop::headless
