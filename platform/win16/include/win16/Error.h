#pragma once

#include <stdexcept>
#include <string>

namespace win16 {

// What the 16-bit side raises when a caller hands it something no 16-bit system would survive:
// a far pointer outside its segment, a call to an address that holds no routine.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace win16
