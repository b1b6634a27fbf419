/*
 * Keeps an icon's picture name, tip and handlers, and enters the icon in the scene for exactly its
 * own lifetime, as long as the scene still exists.
 */
#include "HeadlessTrayIcon.h"

namespace desktop::headless {

HeadlessTrayIcon::HeadlessTrayIcon(std::weak_ptr<Scene> scene, const Image& picture,
                                   std::string_view tip, TrayEvents events)
    : scene_(std::move(scene)), view_{picture.name, std::string(tip)}, events_(std::move(events)) {
    if (auto screen = scene_.lock()) {
        screen->add(this);
    }
}

HeadlessTrayIcon::~HeadlessTrayIcon() {
    if (auto screen = scene_.lock()) {
        screen->remove(this);
    }
}

void HeadlessTrayIcon::update(const Image& picture, std::string_view tip) {
    // Writes nothing to the transcript.
    view_ = TrayIconView{picture.name, std::string(tip)};
}

}  // namespace desktop::headless
