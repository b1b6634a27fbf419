#pragma once

#include <gtest/gtest.h>

#include <string>

#include "vcl/Exceptions.h"

namespace vcl::test {

// Runs `operation` and expects it to raise EInOutError with this code and message.
template <class Operation>
void ExpectInOutError(Operation operation, int code, const std::string& message) {
    try {
        operation();
        ADD_FAILURE() << "no EInOutError, expected " << message;
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.ErrorCode(), code);
        EXPECT_EQ(error.Message(), message);
    }
}

}  // namespace vcl::test
