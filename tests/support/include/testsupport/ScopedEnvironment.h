#pragma once

// Sets or unsets environment variables for one test and puts back what was there.

#include <map>
#include <optional>
#include <string>

namespace testsupport {

class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    ~ScopedEnvironment();

    void set(const std::string& name, const std::string& value);
    void unset(const std::string& name);

private:
    void save(const std::string& name);

    // What each variable was before its first change.
    std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace testsupport
