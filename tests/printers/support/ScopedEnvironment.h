/*
 * The first change to a variable records its earlier state, and the destructor walks those records
 * to restore them.
 */
#pragma once

// Sets or unsets environment variables for one test and puts back what was there.

#include <stdlib.h>

#include <map>
#include <optional>
#include <string>

namespace program_test {

class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    // A copy would hold the same records and restore them a second time, at the end of its own
    // life.
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    ~ScopedEnvironment() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }

    void set(const std::string& name, const std::string& value) {
        save(name);
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    void unset(const std::string& name) {
        save(name);
        ::unsetenv(name.c_str());
    }

private:
    // Only the first call for a name counts: after set("A", "1") and set("A", "2") the value from
    // before both is kept. An empty optional means the variable did not exist, which differs from
    // an empty value.
    void save(const std::string& name) {
        if (saved_.contains(name)) {
            return;
        }
        const char* value = ::getenv(name.c_str());
        saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
    }

    std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace program_test
