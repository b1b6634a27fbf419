#pragma once

// An X server of the test's own in place of the shared test display, for tests that change
// what the screen offers: a desktop made while it stands uses it, and so do the X tools.

#include <cstdlib>

#include "testsupport/PrivateServices.h"
#include "testsupport/ScopedEnvironment.h"

namespace desktop::qt::testing {

class OwnDisplay {
public:
    // Xvfb and trayer come with the test display; without it they are not expected here.
    static bool expected() { return std::getenv("VANTREL_DISPLAY_READY") != nullptr; }

    explicit OwnDisplay(int width = 1024, int height = 768) : server(width, height) {
        environment_.set("DISPLAY", server.name());
    }

    testsupport::PrivateDisplay server;

private:
    testsupport::ScopedEnvironment environment_;
};

}  // namespace desktop::qt::testing
