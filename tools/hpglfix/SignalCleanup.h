#pragma once

// A temporary file that a signal must not leave behind: while one is registered, an interrupt,
// hang-up, quit or termination removes it before the signal ends the program as it would have.

#include <string>

namespace hpglfix {

void RemoveTemporaryOnSignals();

class RegisteredTemporary {
public:
    explicit RegisteredTemporary(const std::string& path);
    RegisteredTemporary(const RegisteredTemporary&) = delete;
    RegisteredTemporary& operator=(const RegisteredTemporary&) = delete;
    ~RegisteredTemporary();

private:
    static void Register(const std::string& path);

    std::string previous_;
};

}  // namespace hpglfix
