/*
 * Runs the printing code against a FakeIppServer and checks how long events take, what they list,
 * what they say on standard error and what is left in lpoptions. The fixture points the CUPS
 * environment at a temporary home, and use() adds the server's address. The code under test then
 * runs inside onNewThread, where click() and choose() play the two events of the menu. The
 * server's counters show how many connections and requests an event cost, which is how reuse of
 * connections and of anticipated answers is checked.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "CupsTestSupport.h"
#include "FakeIppServer.h"
#include "printing/CupsOnDemand.h"
#include "printing/CupsPrinters.h"
#include "printing/SharedListing.h"
#include "printing/SystemProfile.h"
#include "testsupport/ScopedEnvironment.h"
#include "testsupport/TempFolder.h"

namespace {

using Clock = std::chrono::steady_clock;
using printing::SystemProfile;
using ::testing::HasSubstr;
using testsupport::ReadFile;
using testsupport::ScopedEnvironment;
using testsupport::TempFolder;

// Five times what a click or a choice may take, against minutes without a bound.
constexpr auto kBound = std::chrono::seconds(10);

// Options, a default and a comment line together, so that a refused choice which still rewrote the
// file would show in a comparison of the whole text.
const std::string kSaved = "Dest Alpha copies=2\nDefault beta\n# kept as it is\n";

// A user of one's own whose CUPS is the fake server.
class HostileServerTest : public ::testing::Test {
protected:
    // LPDEST and PRINTER take precedence over the default in lpoptions, so they must not leak in
    // from the shell that runs the tests. The server root is moved too, to keep the machine's own
    // lpoptions out.
    void SetUp() override {
        environment_.set("HOME", home_.path());
        environment_.set("CUPS_SERVERROOT", home_.path());
        environment_.unset("LPDEST");
        environment_.unset("PRINTER");
        home_.write(".cups/lpoptions", kSaved);
    }

    // Call this before onNewThread: a thread whose libcups has already read its settings would not
    // see the new address.
    void use(const FakeIppServer& server) { environment_.set("CUPS_SERVER", server.address()); }
    std::string lpoptions() const { return ReadFile(home_.file(".cups/lpoptions")); }

    // Members are destroyed in reverse order, so environment_ goes before the folder its variables
    // name.
    TempFolder home_;
    ScopedEnvironment environment_;
};

// What the tray menu's click reads, in one event.
struct Click {
    std::optional<std::string> device;
    std::vector<std::string> printers;
    Clock::duration took;
};

// The event object lives across both reads, which makes them one event; the tests below count a
// single request for the pair. The clock starts before it is made, so its cost is part of the time
// taken.
Click click(SystemProfile& profile) {
    const auto start = Clock::now();
    const printing::SharedListing event;
    Click seen;
    seen.device = profile.read("windows", "device");
    seen.printers = profile.keyNames("Devices");
    seen.took = Clock::now() - start;
    return seen;
}

// What choosing a printer in the menu reads and writes, in one event; what it said on
// standard error.
struct Choice {
    bool made;
    std::string said;
    Clock::duration took;
};

// The value written starts with the printer's name, then a comma and what "Devices" holds for it.
// When that lookup finds nothing, "Gamma," is still written, so a failed listing shows as a
// refused write and not as a choice never tried.
Choice choose(SystemProfile& profile, const std::string& printer) {
    const auto start = Clock::now();
    const printing::SharedListing event;
    testing::internal::CaptureStderr();
    const std::string drivers = profile.read("Devices", printer).value_or("");
    const bool made = profile.write("windows", "device", printer + "," + drivers);
    // Braced initializers run from left to right, so the capture ends before the clock is read for
    // the last time.
    return {made, testing::internal::GetCapturedStderr(), Clock::now() - start};
}

// Whether the server has been asked `count` times, waiting for it within kBound.
bool askedTimes(const FakeIppServer& server, int count) {
    // The server counts a request before it answers, so true means that the request has arrived,
    // not that its answer is back.
    const auto until = Clock::now() + kBound;
    while (server.requests() < count && Clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return server.requests() >= count;
}

// The zeros keep the names in the same order as text and as numbers: P000000, P000001 and so on.
// The first 1000 therefore end with P000999.
std::vector<std::string> numbered(int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "P%06d", i);
        names.emplace_back(name);
    }
    return names;
}

TEST_F(HostileServerTest, EveryFaultEndsInTimeWithTheUsersDefaultKept) {
    struct Case {
        const char* what;
        IppFault fault;
        std::vector<std::string> printers;
        std::size_t listed;  // how many printers the click shows
        std::string chosen;
        std::string said;  // what standard error says; nothing when the choice is made
    };
    const std::vector<std::string> three = {"Alpha", "beta", "Gamma"};
    // The faults list nothing and refuse the choice. The nameless printer is left out, so 2 of 3
    // remain, while "#hash" is listed and yet refused as a default. Of the 100,000 printers 1000
    // are listed, and the one chosen is the last of those.
    const Case cases[] = {
        {"a reset in the middle of the answer", IppFault::ResetMidAnswer, three, 0, "Gamma",
         "ended the connection before its answer was whole"},
        {"an answer dripped a byte at a time", IppFault::Drip, three, 0, "Gamma", "within 1.5 s"},
        {"an answer without end", IppFault::EndlessAnswer, three, 0, "Gamma",
         "answered: an answer of more than 16 MiB"},
        {"an answer that is not IPP", IppFault::NotIpp, three, 0, "Gamma",
         "answered: an answer that is not IPP"},
        {"an answer that is not HTTP", IppFault::NotHttp, three, 0, "Gamma", "the scheduler at"},
        {"silence", IppFault::Silent, three, 0, "Gamma", "did not answer within 1.5 s"},
        {"HTTP 500", IppFault::ServerError, three, 0, "Gamma",
         "answered: HTTP 500 Internal Server Error"},
        {"a redirect", IppFault::Redirect, three, 0, "Gamma",
         "answered: HTTP 301 Moved Permanently"},
        {"a password asked for", IppFault::Unauthorized, three, 0, "Gamma",
         "answered: HTTP 401 Unauthorized"},
        {"a printer without a name", IppFault::None, {"Alpha", "", "Gamma"}, 2, "Gamma", ""},
        {"a name that lpoptions cannot hold",
         IppFault::None,
         {"Alpha", "#hash"},
         2,
         "#hash",
         "cannot make \"#hash\" the default printer: lpoptions cannot hold the name"},
        {"100,000 printers", IppFault::None, numbered(100000), 1000, "P000999", ""},
    };
    for (const auto& c : cases) {
        // The pointer on the icon before the click begins the listing; the events end as
        // they would without.
        for (const bool anticipated : {false, true}) {
            // Written anew for each round, since a choice that is made changes the file.
            home_.write(".cups/lpoptions", kSaved);
            // Declared outside the thread's function, so the profile and its connection are gone
            // before the server's destructor runs.
            FakeIppServer server(c.printers);
            server.setFault(c.fault);
            use(server);
            onNewThread([&] {
                // Traces are kept for each thread.
                SCOPED_TRACE(c.what);
                SCOPED_TRACE(anticipated ? "anticipated" : "not anticipated");
                SystemProfile profile(std::make_unique<printing::CupsOnDemand>());
                if (anticipated) {
                    profile.anticipateEvent();
                }
                // GoogleTest allows one capture of standard error at a time, so this one has to
                // end before choose() begins its own.
                testing::internal::CaptureStderr();
                const Click seen = click(profile);
                const std::string toldAtClick = testing::internal::GetCapturedStderr();
                EXPECT_EQ(seen.printers.size(), c.listed);
                EXPECT_LT(seen.took, kBound) << "the click";
                // Picks out the case with 100,000 printers: 100000 - 1000 leaves the 99000 in the
                // message.
                if (c.listed == 1000) {
                    EXPECT_THAT(toldAtClick,
                                HasSubstr("names 99000 printers more than the 1000 listed"));
                }

                const Choice choice = choose(profile, c.chosen);
                EXPECT_LT(choice.took, kBound) << "the choice";
                // An empty said stands for success, so the same field decides which of the two
                // outcomes is checked.
                EXPECT_EQ(choice.made, c.said.empty()) << choice.said;
                if (choice.made) {
                    EXPECT_THAT(lpoptions(), HasSubstr("Default " + c.chosen + "\n"));
                } else {
                    EXPECT_THAT(choice.said, HasSubstr(c.said));
                    EXPECT_EQ(lpoptions(), kSaved);
                }
            });
        }
    }
}

TEST_F(HostileServerTest, AClickAndAChoiceTakeOneRequestOnAKeptConnection) {
    FakeIppServer server;
    use(server);
    struct Counts {
        int connections;
        int requests;
    };
    // Takes the difference of the server's counters around one event, so that earlier events do
    // not count towards it.
    const auto counted = [&](auto event) {
        const Counts before{server.connections(), server.requests()};
        event();
        return Counts{server.connections() - before.connections,
                      server.requests() - before.requests};
    };
    const std::vector<std::string> three = {"Alpha", "beta", "Gamma"};
    Counts choice{};
    onNewThread([&] {
        SystemProfile profile(std::make_unique<printing::CupsOnDemand>());
        // The first event has to connect. Its counts are kept for the comparison with lpoptions at
        // the end; the events after it find the connection open.
        choice = counted([&] { EXPECT_TRUE(choose(profile, "Gamma").made); });
        Counts later = counted([&] { EXPECT_EQ(click(profile).printers, three); });
        EXPECT_EQ(later.connections, 0);
        EXPECT_EQ(later.requests, 1);
        later = counted([&] { EXPECT_TRUE(choose(profile, "beta").made); });
        EXPECT_EQ(later.connections, 0);
        EXPECT_EQ(later.requests, 1);

        server.setClosesAfterAnswer(true);
        // This click still uses the kept connection, which the server shuts down after answering.
        // The next click is the one that meets a closed connection and has to open another.
        EXPECT_EQ(click(profile).printers, three);
        later = counted([&] { EXPECT_EQ(click(profile).printers, three); });
        EXPECT_EQ(later.connections, 1) << "a new one where the server closed the kept one";
        EXPECT_EQ(later.requests, 1);
    });
    EXPECT_EQ(choice.connections, 1);
    EXPECT_EQ(choice.requests, 1);

    // Back to the setting under which the choice was counted, so that the command is measured on
    // equal terms.
    server.setClosesAfterAnswer(false);
    // The command is a separate process that reaches the server through the inherited environment.
    // Its counts are an upper limit: choosing in the menu may cost no more than CUPS's own tool.
    const Counts command = counted([&] {
        const CommandResult result = runCommand("lpoptions -d Alpha");
        EXPECT_EQ(result.status, 0) << result.output;
    });
    EXPECT_LE(choice.connections, command.connections) << "lpoptions -d";
    EXPECT_LE(choice.requests, command.requests) << "lpoptions -d";
}

TEST_F(HostileServerTest, AListingTakesTheAnticipatedAnswerOnceWhileItIsFresh) {
    FakeIppServer server;
    use(server);
    const std::vector<std::string> three = {"Alpha", "beta", "Gamma"};
    onNewThread([&] {
        SystemProfile profile(std::make_unique<printing::CupsOnDemand>());
        // Moves of the pointer while the answer comes and after it came.
        for (int move = 0; move < 20; ++move) {
            profile.anticipateEvent();
        }
        // Without this wait the second run of moves could begin before the server had seen the
        // request. In all, 40 moves must lead to one request.
        ASSERT_TRUE(askedTimes(server, 1));
        for (int move = 0; move < 20; ++move) {
            profile.anticipateEvent();
        }
        // The saved default was beta when the anticipation began. Seeing Gamma at the click shows
        // that the default is read then and does not come with the anticipated answer.
        home_.write(".cups/lpoptions", "Default Gamma\n");
        const Click seen = click(profile);
        EXPECT_EQ(seen.printers, three);
        EXPECT_EQ(seen.device, "Gamma,Fake Printer,file:/dev/null") << "the default of now";
        EXPECT_EQ(server.requests(), 1) << "the click asked nothing of its own";
        EXPECT_EQ(click(profile).printers, three);
        EXPECT_EQ(server.requests(), 2) << "an answer is taken once";

        profile.anticipateEvent();
        ASSERT_TRUE(askedTimes(server, 3));
        // Just past the second for which an answer counts as fresh. The anticipation made request
        // 3, so the click's own is number 4.
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        EXPECT_EQ(click(profile).printers, three);
        EXPECT_EQ(server.requests(), 4) << "an answer older than a second is not taken";
    });
    EXPECT_EQ(server.connections(), 1);
}

TEST_F(HostileServerTest, AChangeRightAfterAnAnticipationWaitsForIt) {
    FakeIppServer server;
    use(server);
    onNewThread([] {
        printing::CupsPrinters printers;
        // No wait between these calls, so the change starts while the anticipation may still be
        // using the connection. One connection with two requests shows that the change waited its
        // turn and then asked for itself.
        printers.anticipateEvent();
        printers.startEvent();
        const printing::DefaultChange change = printers.makeDefault("Gamma");
        EXPECT_TRUE(change.made) << change.refusal;
    });
    EXPECT_THAT(lpoptions(), HasSubstr("Default Gamma\n"));
    EXPECT_EQ(server.connections(), 1) << "the change asks on the anticipation's connection";
    EXPECT_EQ(server.requests(), 2);
}

// The anticipation's answer is cut off after the next event's budget has run out; the listing
// then says so, not that it could not connect.
TEST_F(HostileServerTest, AListingAfterACutOffAnticipationSaysThatTheTimeRanOut) {
    FakeIppServer server;
    // Bytes keep arriving, so a limit on each read alone would not end this. At ten bytes a second
    // about 15 arrive within 1.5 s, far from a whole answer.
    server.setFault(IppFault::Drip);
    use(server);
    const printing::PrinterList listing = onNewThread([] {
        printing::CupsPrinters printers;
        printers.anticipateEvent();
        printers.startEvent();
        return printers.list();
    });
    EXPECT_TRUE(listing.destinations.empty());
    EXPECT_THAT(listing.failure, HasSubstr("did not answer within 1.5 s"));
}

// The first silence costs the event its budget; while the server stays silent, later events
// give up within a small part of that.
TEST_F(HostileServerTest, AfterOneSilenceLaterEventsGiveUpAtOnce) {
    FakeIppServer server;
    server.setFault(IppFault::Silent);
    use(server);
    onNewThread([&] {
        SystemProfile profile(std::make_unique<printing::CupsOnDemand>());
        // The yardstick for the later events: if this click takes 1.5 s, each of them must end in
        // under 375 ms.
        const Click first = click(profile);
        EXPECT_TRUE(first.printers.empty());
        // The second round shows that giving up early does not bring the full wait back.
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            const Click later = click(profile);
            EXPECT_TRUE(later.printers.empty());
            EXPECT_LT(later.took, first.took / 4) << "the click";
            const Choice choice = choose(profile, "Gamma");
            EXPECT_FALSE(choice.made);
            EXPECT_THAT(choice.said, HasSubstr("did not answer within 1.5 s"));
            EXPECT_LT(choice.took, first.took / 4) << "the choice";
        }
    });
    // Five events in all, the first click and two rounds of a click and a choice, yet one request.
    EXPECT_EQ(server.requests(), 1) << "nothing more is asked while the server stays silent";
    EXPECT_EQ(lpoptions(), kSaved);
}

}  // namespace
