/*
 * Checks that printing::configuredScheduler() finds the same server and port as libcups does from
 * the same environment and client.conf files, and that schedulerAnswers() then really reaches that
 * server. configureCups points libcups at temporary folders, and the questions are asked on a new
 * thread for each case. The first test takes libcups' own answer as the expected one and needs no
 * server. The second counts the requests that arrive at a fake IPP server.
 */
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "CupsTestSupport.h"
#include "FakeIppServer.h"
#include "printing/SchedulerProbe.h"
#include "testsupport/ScopedEnvironment.h"
#include "testsupport/TempFolder.h"

namespace {

using testsupport::ScopedEnvironment;
using testsupport::TempFolder;

// A user whose CUPS settings are these alone: CUPS_SERVER (unset when none) and the lines of
// the user's client.conf (none when empty).
void configureCups(ScopedEnvironment& environment, const TempFolder& home,
                   const TempFolder& serverRoot, const std::optional<std::string>& cupsServer,
                   const std::string& userClientConf) {
    // Both places where a client.conf is looked for become temporary folders, so the settings of
    // the machine that runs the test cannot leak in.
    environment.set("HOME", home.path());
    environment.set("CUPS_SERVERROOT", serverRoot.path());
    // An inherited CUPS_SERVER has to be removed, not just left alone: it goes before client.conf
    // and would hide the file that a case is about.
    cupsServer ? environment.set("CUPS_SERVER", *cupsServer) : environment.unset("CUPS_SERVER");
    if (!userClientConf.empty()) {
        home.write(".cups/client.conf", userClientConf);
    }
}

// The question at start goes where libcups would send the printers' requests later, so the
// probe must read the same settings as libcups does.
TEST(SchedulerProbeTest, AsksTheSchedulerThatLibcupsWouldAsk) {
    // There is no expected address here, because libcups supplies it at run time.
    struct Case {
        const char* what;
        std::optional<std::string> cupsServer;
        std::optional<std::string> ippPort;
        std::string userClientConf;  // nothing when empty
        std::string siteClientConf;
    };
    const Case cases[] = {
        {"a socket", "/tmp/elsewhere/cups.sock", std::nullopt, "", ""},
        {"a host", "printhost", std::nullopt, "", ""},
        {"a host and port", "printhost:8631", std::nullopt, "", ""},
        {"a host, port and IPP version", "printhost:8631/version=1.1", std::nullopt, "", ""},
        {"an IPv6 address and port", "[::1]:8632", std::nullopt, "", ""},
        {"an IPv6 address", "[::1]", std::nullopt, "", ""},
        {"a host, with IPP_PORT", "printhost", "7631", "", ""},
        {"CUPS_SERVER before client.conf", "printhost", std::nullopt, "ServerName userhost\n",
         "ServerName sitehost\n"},
        {"the user's client.conf before the site's", std::nullopt, std::nullopt,
         "ServerName userhost:9631\n", "ServerName sitehost\n"},
        {"the last ServerName, comments left out", std::nullopt, std::nullopt,
         "ServerName first\n# ServerName commented\n  servername   second  # the one\n", ""},
        {"the site's client.conf", std::nullopt, std::nullopt, "", "ServerName sitehost:6631\n"},
        {"a client.conf without a ServerName", std::nullopt, std::nullopt, "Encryption Never\n",
         ""},
        {"nothing configured", std::nullopt, std::nullopt, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder home;
        TempFolder serverRoot;
        ScopedEnvironment environment;
        configureCups(environment, home, serverRoot, c.cupsServer, c.userClientConf);
        // IPP_PORT is settled in both directions too, since an inherited one would change the port
        // of names that give none.
        c.ippPort ? environment.set("IPP_PORT", *c.ippPort) : environment.unset("IPP_PORT");
        if (!c.siteClientConf.empty()) {
            serverRoot.write("client.conf", c.siteClientConf);
        }
        // libcups remembers server and port per thread after first use, so a second case on the
        // same thread would get the first one's answer. cupsServer() is called before ippPort() so
        // that a port within the server's name is already taken in.
        const auto [probed, libcups] = onNewThread([] {
            const printing::SchedulerAddress scheduler = printing::configuredScheduler();
            const std::string server = cupsServer();
            return std::pair(scheduler, std::pair(server, ippPort()));
        });
        EXPECT_EQ(probed.server, libcups.first);
        // A name that starts with a slash is a local socket, such as /tmp/elsewhere/cups.sock, and
        // has no port to compare.
        if (!probed.server.starts_with('/')) {
            EXPECT_EQ(probed.port, libcups.second);
        }
    }
}

// libcups takes "host:port/version=1.1" from CUPS_SERVER or ServerName; a probe that missed
// the server there would leave the printers to WIN.INI although CUPS answers.
TEST(SchedulerProbeTest, ReachesTheHostThatANameWithPortAndVersionGives) {
    FakeIppServer server;
    struct Case {
        std::optional<std::string> cupsServer;
        std::string clientConf;
    };
    const Case cases[] = {
        {server.address(), ""},
        {server.address() + "/version=1.1", ""},
        {"127.0.0.1/version=1.1", ""},
        {std::nullopt, "ServerName " + server.address() + "/version=1.1\n"},
        {std::nullopt, "ServerName 127.0.0.1/version=1.1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cupsServer.value_or(c.clientConf));
        TempFolder home;
        ScopedEnvironment environment;
        // One folder can serve as both places: the user's file lies in .cups below it, so no
        // site-wide client.conf appears.
        configureCups(environment, home, home, c.cupsServer, c.clientConf);
        // Where the name gives no port.
        environment.set("IPP_PORT", std::to_string(server.port()));
        // The server lives through all rows and its count keeps growing, so each row compares with
        // the count just before it.
        const int before = server.requests();
        EXPECT_TRUE(onNewThread(
            [] { return printing::schedulerAnswers(printing::configuredScheduler()); }));
        // Exactly one more request shows that the answer came from this server, and that the probe
        // asked once.
        EXPECT_EQ(server.requests(), before + 1);
    }
}

}  // namespace
