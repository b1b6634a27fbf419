/*
 * Prints the error and picks the exit status by its dynamic type, so classes derived from
 * ScriptError count as script failures too.
 */
#include "FailureReport.h"

#include "desktop/headless/ScriptError.h"

namespace vantrel_sim {

int ReportFailure(const std::exception& error, std::ostream& errors) {
    errors << "vantrel-sim: " << error.what() << "\n";
    return dynamic_cast<const desktop::headless::ScriptError*>(&error) != nullptr ? kScriptFailed
                                                                                  : kProgramFailed;
}

}  // namespace vantrel_sim
