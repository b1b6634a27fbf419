/*
 * Looks up windows by name and tracks the taskbar button, writing a transcript line only when the
 * button really changes.
 */
#include "Scene.h"

#include "HeadlessWindow.h"
#include "desktop/Quote.h"

namespace desktop::headless {

HeadlessWindow* Scene::window(std::string_view name) const {
    // Windows are appended as they are made, so searching from the back finds the newest.
    auto found = std::find_if(windows_.rbegin(), windows_.rend(),
                              [&](const HeadlessWindow* window) { return window->name() == name; });
    return found == windows_.rend() ? nullptr : *found;
}

void Scene::showTaskbarButton(std::string_view title) {
    // A hidden button is an empty optional, which differs from every title.
    if (taskbarButton_ != title) {
        taskbarButton_ = std::string(title);
        write("taskbar show " + quote(title));
    }
}

void Scene::hideTaskbarButton() {
    if (taskbarButton_) {
        taskbarButton_.reset();
        write("taskbar hide");
    }
}

}  // namespace desktop::headless
