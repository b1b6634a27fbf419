#include "win16/Resources.h"

#include "Modules16.h"
#include "ResourceState.h"
#include "caseatoz/CaseAtoZ.h"

namespace win16 {

namespace detail {

ResourceState& resourceState() {
    static ResourceState resources;
    return resources;
}

}  // namespace detail

namespace {

using detail::Icon;
using detail::resourceState;

HICON newIcon(Icon icon) {
    auto& s = resourceState();
    const HICON handle =
        s.handles.take([&s](std::uint16_t h) { return s.icons.contains(h); }, "icon handles");
    s.icons[handle] = std::move(icon);
    return handle;
}

const Icon* find(HICON handle) {
    auto found = resourceState().icons.find(handle);
    return found == resourceState().icons.end() ? nullptr : &found->second;
}

}  // namespace

// Icons made from the earlier table keep their handles; only the names are forgotten, so the next
// LoadIcon of a name makes a new icon.
void InstallResources(std::vector<IconResource> icons) {
    resourceState().table = std::move(icons);
    resourceState().loaded.clear();
}

HINSTANCE ProgramInstance() {
    return detail::programModule();
}

HICON LoadIcon(HINSTANCE instance, const char* name) {
    if (instance != ProgramInstance() || name == nullptr) {
        return 0;
    }
    auto& s = resourceState();
    const std::string key = caseatoz::folded(name);
    if (auto found = s.loaded.find(key); found != s.loaded.end()) {
        return found->second;
    }
    for (const IconResource& resource : s.table) {
        if (caseatoz::folded(resource.name) != key) {
            continue;
        }
        std::vector<desktop::Image> images =
            resource.images.empty() && resource.make ? resource.make() : resource.images;
        if (!images.empty()) {
            const HICON handle = newIcon(Icon{resource.name, std::move(images), true});
            s.loaded[key] = handle;
            return handle;
        }
    }
    return 0;
}

HICON CreateIconFromImage(const desktop::Image& image) {
    if (image.empty()) {
        return 0;
    }
    return newIcon(Icon{image.name, {image}, false});
}

// A table icon stays, because `loaded` still maps its name to the handle.
BOOL DestroyIcon(HICON handle) {
    const Icon* icon = find(handle);
    if (icon == nullptr || icon->fromResource) {
        return FALSE;
    }
    resourceState().icons.erase(handle);
    return TRUE;
}

const std::vector<desktop::Image>& IconImages(HICON handle) {
    static const std::vector<desktop::Image> none;
    const Icon* icon = find(handle);
    return icon == nullptr ? none : icon->images;
}

std::string IconName(HICON handle) {
    const Icon* icon = find(handle);
    return icon == nullptr ? std::string() : icon->name;
}

desktop::Image IconPicture(HICON handle) {
    const Icon* icon = find(handle);
    if (icon == nullptr) {
        return {};
    }
    desktop::Image picture = icon->images.back();
    picture.name = icon->name;
    return picture;
}

}  // namespace win16
