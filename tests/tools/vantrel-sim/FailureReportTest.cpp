/*
 * Checks that a failure is written as one line behind the program's name, and that the returned
 * status tells a fault in the script from any other exception.
 */
#include "FailureReport.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include "desktop/headless/ScriptError.h"

namespace {

TEST(FailureReport, NamesTheErrorAndTellsAScriptFaultFromAnyOther) {
    struct Case {
        // Held through the base class, so ReportFailure sees just a std::exception and has to find
        // a ScriptError by its dynamic type.
        std::shared_ptr<const std::exception> error;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {std::make_shared<desktop::headless::ScriptError>(2, "unknown command", "frob"),
         vantrel_sim::kScriptFailed, "vantrel-sim: script line 2: unknown command: frob\n"},
        {std::make_shared<std::invalid_argument>("a timer needs an interval of at least 1 ms"),
         vantrel_sim::kProgramFailed, "vantrel-sim: a timer needs an interval of at least 1 ms\n"},
        {std::make_shared<std::runtime_error>("no window handles left"),
         vantrel_sim::kProgramFailed, "vantrel-sim: no window handles left\n"},
    };
    for (const Case& c : cases) {
        std::ostringstream errors;
        EXPECT_EQ(vantrel_sim::ReportFailure(*c.error, errors), c.status) << c.message;
        EXPECT_EQ(errors.str(), c.message);
    }
    // The cases above would still pass if both constants had the same value.
    EXPECT_NE(vantrel_sim::kScriptFailed, vantrel_sim::kProgramFailed);
}

}  // namespace
