#pragma once

#include <cstdint>
#include <functional>

#include "win16/Error.h"

namespace win16::detail {

// Hands out the numbers first..last in turn, skipping those in use, so that a number comes
// back only after all the others have been given out.
class HandlePool {
public:
    HandlePool(std::uint16_t first, std::uint16_t last)
        : first_(first), last_(last), next_(first) {}

    template <typename InUse>
    std::uint16_t take(InUse inUse, const char* what) {
        for (std::uint32_t tried = 0; tried <= static_cast<std::uint32_t>(last_ - first_);
             ++tried) {
            const std::uint16_t candidate = next_;
            next_ = next_ == last_ ? first_ : static_cast<std::uint16_t>(next_ + 1);
            if (!inUse(candidate)) {
                return candidate;
            }
        }
        throw Error(std::string("no ") + what + " left");
    }

    void reset() { next_ = first_; }

private:
    std::uint16_t first_;
    std::uint16_t last_;
    std::uint16_t next_;
};

}  // namespace win16::detail
