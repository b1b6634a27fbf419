/*
 * Holds the process's one Desktop in a function-local static: install() fills the slot once,
 * current() lends it out, and uninstall() empties it so that another can be installed.
 */
#include "desktop/Desktop.h"

#include <stdexcept>

namespace desktop {
namespace {

std::unique_ptr<Desktop>& slot() {
    static std::unique_ptr<Desktop> desktop;
    return desktop;
}

}  // namespace

void install(std::unique_ptr<Desktop> desktop) {
    if (slot()) {
        throw std::logic_error("a desktop is installed already");
    }
    slot() = std::move(desktop);
}

Desktop& current() {
    if (!slot()) {
        throw std::logic_error("no desktop is installed");
    }
    return *slot();
}

bool installed() {
    return slot() != nullptr;
}

void uninstall() {
    slot().reset();
}

}  // namespace desktop
