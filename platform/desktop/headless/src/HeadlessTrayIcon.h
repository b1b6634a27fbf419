/*
 * Declares the tray icon that exists only as data: its creator changes it through update, while
 * view copies out what it shows and events gives access to the handlers it was made with.
 */
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "Scene.h"
#include "desktop/Desktop.h"
#include "desktop/headless/HeadlessDesktop.h"

namespace desktop::headless {

class HeadlessTrayIcon final : public TrayIcon {
public:
    HeadlessTrayIcon(std::weak_ptr<Scene> scene, const Image& picture, std::string_view tip,
                     TrayEvents events);
    ~HeadlessTrayIcon() override;

    void update(const Image& picture, std::string_view tip) override;

    const TrayEvents& events() const { return events_; }
    TrayIconView view() const { return view_; }

private:
    std::weak_ptr<Scene> scene_;
    TrayIconView view_;
    TrayEvents events_;
};

}  // namespace desktop::headless
