/*
 * Changes environment variables for the lifetime of an object: set and unset first record the old
 * state of a name in saved_, and the destructor puts it back.
 */
#include "testsupport/ScopedEnvironment.h"

#include <stdlib.h>

namespace testsupport {

ScopedEnvironment::~ScopedEnvironment() {
    for (const auto& [name, value] : saved_) {
        if (value) {
            ::setenv(name.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }
}

void ScopedEnvironment::set(const std::string& name, const std::string& value) {
    save(name);
    ::setenv(name.c_str(), value.c_str(), 1);
}

void ScopedEnvironment::unset(const std::string& name) {
    save(name);
    ::unsetenv(name.c_str());
}

void ScopedEnvironment::save(const std::string& name) {
    // Only the state before the first change counts; a later change must not overwrite it.
    if (saved_.contains(name)) {
        return;
    }
    const char* value = ::getenv(name.c_str());
    saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
}

}  // namespace testsupport
