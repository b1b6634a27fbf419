#pragma once

// The program's resource table and the icons made from it or from images.

#include <map>
#include <string>
#include <vector>

#include "HandlePool.h"
#include "win16/Resources.h"

namespace win16::detail {

struct Icon {
    std::string name;
    std::vector<desktop::Image> images;
    bool fromResource = false;
};

struct ResourceState {
    std::vector<IconResource> table;
    std::map<std::string, HICON> loaded;  // by the folded resource name
    std::map<HICON, Icon> icons;
    HandlePool handles{1, 0xFFFE};
};

ResourceState& resourceState();

}  // namespace win16::detail
