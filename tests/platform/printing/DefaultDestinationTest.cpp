#include "DefaultDestination.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "SchedulerQueues.h"
#include "testsupport/ScopedEnvironment.h"
#include "testsupport/TempFolder.h"

namespace {

using testsupport::ReadFile;
using testsupport::ScopedEnvironment;
using testsupport::TempFolder;

printing::Queues queuesNamed(std::initializer_list<const char*> names) {
    printing::Queues queues;
    for (const char* name : names) {
        queues.list.count = cupsAddDest(name, nullptr, queues.list.count, &queues.list.dests);
    }
    return queues;
}

// A file written that does not decide, as the server's lpoptions that libcups run as root may
// write while the user's, read after it, names another default: the change would not take
// effect, so it is refused and the file is put back as it was.
TEST(DefaultDestinationTest, AChangeInAFileThatDoesNotDecideIsRefusedAndPutBack) {
    TempFolder home;
    ScopedEnvironment environment;
    environment.set("HOME", home.path());
    environment.set("CUPS_SERVERROOT", home.path() / "etc");
    environment.unset("LPDEST");
    environment.unset("PRINTER");
    const std::string user = home.write(".cups/lpoptions", "Default beta\n");
    const std::string server = home.file("etc/lpoptions");
    const printing::Queues queues = queuesNamed({"Alpha", "beta"});
    struct Case {
        const char* what;
        std::optional<std::string> before;
    };
    const Case cases[] = {{"a server file", "Dest Alpha copies=2\n"}, {"none", std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::create_directories(home.path() / "etc");
        std::filesystem::remove(server);
        if (c.before) {
            home.write("etc/lpoptions", *c.before);
        }
        const printing::DefaultChange change =
            printing::saveDefault(server, "Alpha", "Alpha", queues);
        EXPECT_FALSE(change.made);
        EXPECT_EQ(change.refusal, "CUPS programs still print to \"beta\" by default");
        if (c.before) {
            EXPECT_EQ(ReadFile(server), *c.before);
        } else {
            EXPECT_FALSE(std::filesystem::exists(server));
        }
    }
    EXPECT_TRUE(printing::saveDefault(user, "Alpha", "Alpha", queues).made);
    EXPECT_EQ(ReadFile(user), "Default Alpha\n");
}

}  // namespace
