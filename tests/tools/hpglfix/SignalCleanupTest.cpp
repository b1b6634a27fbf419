#include "SignalCleanup.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "testsupport/TempFolder.h"

namespace hpglfix::test {
namespace {

using testsupport::TempFolder;

// The temporary of the rewrite, and inside its life a backup's copy: a signal removes whichever
// is registered at the moment, and only that one.
TEST(RegisteredTemporary, ASignalRemovesTheTemporaryRegisteredAtThatMoment) {
    for (const bool duringTheCopy : {true, false}) {
        SCOPED_TRACE(duringTheCopy ? "during the copy" : "after the copy");
        TempFolder folder;
        const std::string rewrite = folder.write("rewrite", "new");
        const std::string copy = folder.write("copy", "old");
        EXPECT_EXIT(
            {
                RemoveTemporaryOnSignals();
                const RegisteredTemporary outer(rewrite);
                {
                    const RegisteredTemporary inner(copy);
                    if (duringTheCopy) {
                        std::raise(SIGTERM);
                    }
                }
                std::raise(SIGTERM);
            },
            testing::KilledBySignal(SIGTERM), "");
        EXPECT_EQ(std::filesystem::exists(rewrite), duringTheCopy);
        EXPECT_EQ(std::filesystem::exists(copy), !duringTheCopy);
    }
}

}  // namespace
}  // namespace hpglfix::test
