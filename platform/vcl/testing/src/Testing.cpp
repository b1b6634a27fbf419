#include "vcl/Testing.h"

#include <memory>

#include "vcl/Application.h"

namespace vcl::testing {

void ResetApplication() {
    // The new application takes the old one's place, so Application names it.
    std::destroy_at(&Application);
    std::construct_at(&Application);
}

}  // namespace vcl::testing
