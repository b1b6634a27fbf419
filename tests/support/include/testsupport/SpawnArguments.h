#pragma once

// The argument and environment lists that posix_spawn takes, made from strings.

#include <map>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace testsupport {

// Pointers to the texts, ended by a null pointer; valid while the texts are. The exec
// functions take them as pointers to non-constant text for old reasons, and change nothing.
inline std::vector<char*> PointersTo(const std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (const std::string& text : texts) {
        pointers.push_back(const_cast<char*>(text.c_str()));
    }
    pointers.push_back(nullptr);
    return pointers;
}

// This process's environment with `changes`: a variable set to a value, or left out.
inline std::vector<std::string> EnvironmentWith(
    const std::map<std::string, std::optional<std::string>>& changes) {
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable = *entry;
        if (!changes.contains(variable.substr(0, variable.find('=')))) {
            result.push_back(variable);
        }
    }
    for (const auto& [name, value] : changes) {
        if (value) {
            result.push_back(name + "=" + *value);
        }
    }
    return result;
}

}  // namespace testsupport
