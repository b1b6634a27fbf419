#pragma once

// The executable's resources and the icons made from them. The executable installs its
// resource table once at start; LoadIcon then finds an icon by its name.

#include <functional>
#include <string>
#include <vector>

#include "desktop/Desktop.h"
#include "win16/Types.h"

namespace win16 {

// One icon resource: its name (such as "MAINICON") and its images from the plainest to the
// richest (a 2-colour and a 16-colour 32x32 image, say). The tray shows the last one. Where
// `images` is empty, `make` makes them when the icon is first loaded, so that a resource that
// is never loaded takes no memory, as it would stay in the executable's file.
struct IconResource {
    std::string name;
    std::vector<desktop::Image> images;
    std::function<std::vector<desktop::Image>()> make = {};
};

// Replaces the resource table of the program. Icons loaded from the previous table stay valid.
void InstallResources(std::vector<IconResource> icons);

// The program's own module.
HINSTANCE ProgramInstance();

// The icon resource of that name, names compared without regard to the case of a to z; one
// handle per resource, however often it is loaded. 0 when the module or the name is unknown.
HICON LoadIcon(HINSTANCE, const char* name);
// A new icon of one image; its resource name is the image's name.
HICON CreateIconFromImage(const desktop::Image& image);
// Forgets an icon made by CreateIconFromImage; FALSE for other handles.
BOOL DestroyIcon(HICON);

// An icon's images (empty for no icon) and its resource name (empty for none).
const std::vector<desktop::Image>& IconImages(HICON);
std::string IconName(HICON);
// The image that stands for the icon on the screen: its richest, named after the icon;
// an empty image for no icon.
desktop::Image IconPicture(HICON);

}  // namespace win16
