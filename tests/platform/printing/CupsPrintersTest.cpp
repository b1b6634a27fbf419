/*
 * Checks printer listing, the default printer and the choice between CUPS and the printer file,
 * mostly against what CUPS's own commands report. Most requests run through onNewThread: libcups
 * keeps its client settings per thread, so a new thread takes up the environment the test has just
 * arranged. The fixtures provide three situations: the scheduler shared by the run, a socket where
 * nobody listens, and a scheduler private to one test. Printers appear in the form of Windows
 * profile entries, the "device" value being name, driver and port joined by commas.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "CupsTestSupport.h"
#include "printing/CupsOnDemand.h"
#include "printing/CupsPrinters.h"
#include "printing/SchedulerProbe.h"
#include "printing/SystemPrinters.h"
#include "testsupport/PrivateScheduler.h"
#include "testsupport/ScopedEnvironment.h"
#include "testsupport/TempFolder.h"

namespace {

using printing::CupsPrinters;
using printing::SystemProfile;
using ::testing::Contains;
using ::testing::HasSubstr;
using testsupport::PrivateScheduler;
using testsupport::ReadFile;
using testsupport::ScopedEnvironment;
using testsupport::TempFolder;

// scripts/lib/cups.sh adds these beside the ordinary test printers.
const std::vector<std::string> kOddPrinters = {"Odd,Name=[1]&x", "Café"};

// Replaces what the file held and creates the folders above it. The stream is a temporary, closed
// at the end of the statement, so commands run afterwards see the whole text.
void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// What a scheduler that was stopped leaves behind: a socket that nobody listens on.
void leaveStaleSocket(const std::filesystem::path& path) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path is a small fixed array; the strict comparison leaves room for the zero that strcpy
    // adds at the end.
    ASSERT_LT(path.native().size(), sizeof(address.sun_path));
    std::strcpy(address.sun_path, path.c_str());
    // bind creates the socket's file, and close does not remove it. As listen is never called, a
    // later connect finds the file and is refused.
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    close(fd);
}

std::vector<std::string> namesOf(const std::vector<printing::Destination>& destinations) {
    std::vector<std::string> names;
    for (const auto& destination : destinations) {
        names.push_back(destination.name);
    }
    return names;
}

// The default printer's entry, or nothing when there is no default. Thread and objects are new on
// each call, so a change to HOME, LPDEST or lpoptions since the last call takes effect.
std::optional<std::string> readDevice() {
    return onNewThread(
        [] { return SystemProfile(std::make_unique<CupsPrinters>()).read("windows", "device"); });
}

std::vector<printing::Destination> listed() {
    return onNewThread([] { return CupsPrinters().list().destinations; });
}

printing::DefaultChange makeDefault(const std::string& name) {
    return onNewThread([&] { return CupsPrinters().makeDefault(name); });
}

// Installs the printer configuration chosen at start with VANTREL_PRINTERS set to `setting`
// (or unset), and says whether CUPS was chosen; the caller uninstalls it.
bool CupsChosenWith(const std::optional<std::string>& setting) {
    ScopedEnvironment environment;
    setting ? environment.set("VANTREL_PRINTERS", *setting) : environment.unset("VANTREL_PRINTERS");
    onNewThread([] { printing::installSystemPrinters(printing::PrinterSource::Automatic); });
    // Null stands for the printer file having been chosen.
    return printing::systemPrinters() != nullptr;
}

// Every test talks to a private scheduler as a user of its own: a new HOME and no LPDEST
// or PRINTER, and no server-wide lpoptions or client.conf of this machine.
class CupsUserTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("VANTREL_TEST_CUPS") == nullptr) {
            // GTEST_SKIP returns from this function only. A derived SetUp that calls it has to ask
            // IsSkipped() and return as well, or it would go on without a scheduler.
            GTEST_SKIP() << "no private CUPS scheduler; scripts/test starts one and sets "
                            "VANTREL_TEST_CUPS";
        }
        environment_.set("HOME", home_.path());
        environment_.set("CUPS_SERVERROOT", serverRoot_.path());
        environment_.unset("LPDEST");
        environment_.unset("PRINTER");
    }

    // Where CUPS keeps the user's saved options and default. It does not exist until a test writes
    // it or a default is chosen.
    std::filesystem::path lpoptions() const { return home_.path() / ".cups" / "lpoptions"; }

    TempFolder home_;
    TempFolder serverRoot_;
    // Declared after the folders and so destroyed before them, while the folders its values name
    // still exist.
    ScopedEnvironment environment_;
};

// The scheduler of the test run, shared with the other tests.
class CupsPrintersTest : public CupsUserTest {
protected:
    void SetUp() override {
        CupsUserTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        printers_ = lpstatPrinters();
        // The tests use printers_[0] to printers_[2] without further checks, so fewer than three
        // must stop them here.
        ASSERT_GE(printers_.size(), 3u) << "the private scheduler should have test printers";
    }

    // The names in the order lpstat gives them, which is the order the listing is compared with.
    std::vector<std::string> printers_;
};

TEST_F(CupsPrintersTest, ListsTheSchedulersPrintersInItsOrder) {
    auto destinations = listed();
    EXPECT_EQ(namesOf(destinations), printers_);
    for (const auto& destination : destinations) {
        EXPECT_EQ(destination.value, "Local Raw Printer,file:/dev/null") << destination.name;
    }
    for (const auto& odd : kOddPrinters) {
        EXPECT_THAT(printers_, Contains(odd));
    }

    auto keys = onNewThread(
        [] { return SystemProfile(std::make_unique<CupsPrinters>()).keyNames("Devices"); });
    EXPECT_EQ(keys, printers_);
    // The section is spelt "Devices" above and "DEVICES" here: its case must not matter.
    auto value = onNewThread([&] {
        return SystemProfile(std::make_unique<CupsPrinters>()).read("DEVICES", printers_[1]);
    });
    EXPECT_EQ(value, "Local Raw Printer,file:/dev/null");
}

TEST_F(CupsPrintersTest, WritingDeviceMakesThePrinterTheDefaultThatLpstatShows) {
    // A choice is saved in the user's lpoptions, and each test has a new HOME, so no default
    // carries over from another test.
    ASSERT_EQ(lpstatDefault(), std::nullopt) << "the private scheduler should have no default";
    EXPECT_EQ(readDevice(), std::nullopt);

    for (const auto& name : printers_) {
        SCOPED_TRACE(name);
        // One of the printers has a comma in its name, giving "Odd,Name=[1]&x,Local Raw
        // Printer,file:/dev/null". Cutting the entry at its first comma would look for a printer
        // called "Odd".
        std::string entry = name + ",Local Raw Printer,file:/dev/null";
        EXPECT_TRUE(onNewThread([&] {
            return SystemProfile(std::make_unique<CupsPrinters>())
                .write("windows", "device", entry);
        }));
        EXPECT_EQ(lpstatDefault(), name);
        EXPECT_EQ(readDevice(), entry);
    }
}

TEST_F(CupsPrintersTest, SavedInstancesAndOptionsSurviveAChangeOfDefault) {
    // An instance is a second set of options saved for a queue, written as queue, slash and
    // instance name.
    const std::string instance = printers_[0] + "/duplex";
    // Saved for a printer that is no queue now, such as one found on the network.
    const std::string elsewhere = "Dest Elsewhere sides=one-sided";
    writeFile(lpoptions(), "Dest " + instance + " sides=two-sided-long-edge\nDest " + printers_[1] +
                               " media=iso_a4_210x297mm\n" + elsewhere + "\n");
    auto names = namesOf(listed());
    ASSERT_GE(names.size(), 2u);
    // The instance comes directly after its own queue, before the next printer.
    EXPECT_EQ(names[0], printers_[0]);
    EXPECT_EQ(names[1], instance);

    auto optionsStay = [&] {
        EXPECT_THAT(runCommand("lpoptions -p " + shellQuoted(instance)).output,
                    HasSubstr("sides=two-sided-long-edge"));
        EXPECT_THAT(runCommand("lpoptions -p " + shellQuoted(printers_[1])).output,
                    HasSubstr("media=iso_a4_210x297mm"));
        // No queue has this name, so the line is looked for in the text of the file rather than
        // asked of lpoptions.
        EXPECT_THAT(ReadFile(lpoptions()), HasSubstr(elsewhere + "\n"));
    };
    EXPECT_TRUE(makeDefault(printers_[2]).made);
    EXPECT_EQ(lpstatDefault(), printers_[2]);
    optionsStay();

    // The default now moves from a plain queue to an instance that has options of its own; they
    // have to stay with it.
    EXPECT_TRUE(makeDefault(instance).made);
    EXPECT_EQ(lpstatDefault(), instance);
    // The entry keeps the instance in the name, while driver and port are those of the queue.
    EXPECT_EQ(readDevice(), instance + ",Local Raw Printer,file:/dev/null");
    optionsStay();
    EXPECT_EQ(namesOf(listed()), names);
}

// The choice changes the user's lpoptions itself: CUPS programs must read it as they read
// what `lpoptions -d` leaves, and the lines that are neither "Dest" nor "Default" stay.
TEST_F(CupsPrintersTest, AChoiceLeavesLpoptionsAsLpoptionsDWould) {
    struct Case {
        const char* what;
        // Without a value the case starts with no lpoptions file at all, which is not the same as
        // an empty one.
        std::optional<std::string> before;
        std::string chosen;
    };
    // Each text differs in what has to be rewritten: the old default line, options on the chosen
    // line, several defaults, a queue in other letter case, a missing last newline, or lines of
    // other kinds.
    const Case cases[] = {
        {"no file yet", std::nullopt, "Gamma"},
        {"a default without options", "Default beta\n", "Alpha"},
        {"options on both lines", "Default beta copies=2\nDest Alpha media=iso_a4_210x297mm\n",
         "Alpha"},
        {"an instance", "Dest Alpha/duplex sides=two-sided-long-edge\nDefault beta\n",
         "Alpha/duplex"},
        {"two default lines", "Default beta\nDefault Gamma copies=3\n", "Alpha"},
        {"the queue spelt otherwise", "Dest alpha copies=2\nDefault beta\n", "Alpha"},
        {"no newline at the end", "Dest beta copies=2", "Gamma"},
        {"comments and other lines", "# mine\n\nDest beta copies=2 # why\nOther x\nDefault Gamma\n",
         "beta"},
    };
    // The queues and the instance that the cases mention, so options lost or moved between any of
    // them show.
    const std::vector<std::string> shown = {"Alpha", "beta", "Gamma", "Alpha/duplex"};
    // What CUPS programs read from the file.
    auto seen = [&] {
        // The default and the options of each destination joined into one text, so a single
        // comparison covers them all.
        std::string text = lpstatDefault().value_or("none") + "\n";
        for (const auto& destination : shown) {
            text += runCommand("lpoptions -p " + shellQuoted(destination)).output;
        }
        return text;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(lpoptions());
        if (c.before) {
            writeFile(lpoptions(), *c.before);
        }
        ASSERT_TRUE(makeDefault(c.chosen).made);
        const std::string ours = ReadFile(lpoptions());
        // Taken now, because seen() reads the lpoptions that is there at the moment, and that file
        // is about to be rebuilt for the command.
        const std::string oursSeen = seen();

        // The command gets the same starting text as our own change did, not the result of that
        // change.
        std::filesystem::remove(lpoptions());
        if (c.before) {
            writeFile(lpoptions(), *c.before);
        }
        const CommandResult command = runCommand("lpoptions -d " + shellQuoted(c.chosen));
        ASSERT_EQ(command.status, 0) << command.output;
        // What CUPS reads is compared, not the bytes, so the two files may be laid out
        // differently.
        EXPECT_EQ(oursSeen, seen());

        std::istringstream lines(c.before.value_or(""));
        std::string line;
        while (std::getline(lines, line)) {
            // In the case with comments, "# mine", the empty line and "Other x" are looked for,
            // while the three lines beginning with Dest or Default are passed over, as a choice
            // may rewrite them.
            if (!line.starts_with("Dest") && !line.starts_with("Default")) {
                EXPECT_THAT(ours, HasSubstr(line + "\n"));
            }
        }
    }
}

TEST_F(CupsPrintersTest, AChoiceThatWouldNotTakeEffectIsRefused) {
    struct Case {
        const char* what;
        std::function<void(ScopedEnvironment&)> arrange;
        std::string target;
        std::string refusal;  // what the reason says; empty when the change is made
    };
    const std::string& earlier = printers_[0];
    const std::string& chosen = printers_[1];
    const std::string& other = printers_[2];
    // Never created by the test; the check at the end of each round shows that a refused change
    // did not create it either.
    const std::filesystem::path missingHome = home_.path() / "missing";
    // CUPS lets LPDEST and PRINTER outrank the saved default. While one of them names another
    // printer, a change to lpoptions would be written and yet have no effect, so it has to be
    // refused with the variable named.
    const Case cases[] = {
        {"an unknown printer", [](ScopedEnvironment&) {}, "No such printer",
         "CUPS lists no destination of that name"},
        {"an unknown instance", [](ScopedEnvironment&) {}, chosen + "/none",
         "CUPS lists no destination of that name"},
        {"HOME names no folder", [&](ScopedEnvironment& e) { e.set("HOME", missingHome); }, chosen,
         "cannot write " + (missingHome / ".cups/lpoptions").string() +
             ": No such file or directory"},
        {"LPDEST names another", [&](ScopedEnvironment& e) { e.set("LPDEST", other); }, chosen,
         "LPDEST names \"" + other + "\""},
        {"LPDEST is empty", [&](ScopedEnvironment& e) { e.set("LPDEST", ""); }, chosen,
         "LPDEST names \"\""},
        {"PRINTER names another", [&](ScopedEnvironment& e) { e.set("PRINTER", other); }, chosen,
         "PRINTER names \"" + other + "\""},
        {"LPDEST names the chosen one", [&](ScopedEnvironment& e) { e.set("LPDEST", chosen); },
         chosen, ""},
        {"PRINTER is lp, which CUPS ignores", [&](ScopedEnvironment& e) { e.set("PRINTER", "lp"); },
         chosen, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every round starts from the same default, different from the target, so that a change
        // and a refusal can be told apart afterwards.
        ASSERT_TRUE(makeDefault(earlier).made);
        const std::string saved = ReadFile(lpoptions());
        printing::DefaultChange change;
        {
            // The inner block ends the arranged variables before lpstat is asked. With LPDEST
            // still set, lpstat would name that printer and not the saved default.
            ScopedEnvironment environment;
            c.arrange(environment);
            change = makeDefault(c.target);
        }
        EXPECT_EQ(change.made, c.refusal.empty());
        EXPECT_THAT(change.refusal, HasSubstr(c.refusal));
        if (change.made) {
            EXPECT_EQ(lpstatDefault(), c.target);
        } else {
            EXPECT_EQ(lpstatDefault(), earlier);
            // A refused change has to leave the file exactly as it was, not merely the default.
            EXPECT_EQ(ReadFile(lpoptions()), saved);
        }
        EXPECT_FALSE(std::filesystem::exists(missingHome));
    }
}

TEST_F(CupsPrintersTest, AnLpoptionsThatCannotBeWrittenIsRefused) {
    // A folder in the file's place makes the write fail for root too, which a read-only file would
    // not.
    std::filesystem::create_directories(lpoptions());
    EXPECT_EQ(makeDefault(printers_[0]).refusal,
              "cannot write " + lpoptions().string() + ": Is a directory");
    EXPECT_EQ(lpstatDefault(), std::nullopt);
}

TEST_F(CupsPrintersTest, TheSchedulerAnswersSoCupsIsChosen) {
    // Established first, so that the unset setting below is known to choose CUPS with an answering
    // scheduler.
    EXPECT_TRUE(
        onNewThread([] { return printing::schedulerAnswers(printing::configuredScheduler()); }));
    struct Case {
        std::optional<std::string> setting;
        bool installed;
    };
    // "file" wins even though the scheduler answers, in either letter case.
    const Case cases[] = {{std::nullopt, true}, {"cups", true}, {"file", false}, {"FILE", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting.value_or("VANTREL_PRINTERS unset"));
        EXPECT_EQ(CupsChosenWith(c.setting), c.installed);
        if (c.installed) {
            // Being installed is not enough: the installed printers also have to reach the
            // scheduler and list what lpstat lists.
            auto keys = onNewThread([] { return printing::systemPrinters()->keyNames("Devices"); });
            EXPECT_EQ(keys, printers_);
        }
        printing::uninstallSystemPrinters();
    }
}

// What the programs install: the CUPS side loaded as a module at the first request.
TEST_F(CupsPrintersTest, TheModuleListsAndChoosesThePrinters) {
    const std::string entry = printers_[2] + ",Local Raw Printer,file:/dev/null";
    onNewThread([&] {
        // One object serves the whole sequence, so the read after the write must see the new
        // default and not an answer kept from the read before.
        SystemProfile profile(std::make_unique<printing::CupsOnDemand>());
        EXPECT_EQ(profile.keyNames("Devices"), printers_);
        EXPECT_EQ(profile.read("windows", "device"), std::nullopt);
        EXPECT_TRUE(profile.write("windows", "device", entry));
        EXPECT_EQ(profile.read("windows", "device"), entry);
    });
    EXPECT_EQ(lpstatDefault(), printers_[2]);
}

TEST(CupsOnDemandTest, WithoutItsModuleListsNothingAndSaysWhyOnce) {
    TempFolder folder;
    // An empty file exists but is no shared library, so the loader's reason differs from that for
    // a name it cannot find.
    const std::string empty = folder.write("vantrel-cups.so", "");
    struct Case {
        std::string module;
        std::string reason;
    };
    // Three stages of failure: the module is not found, it is found but cannot be loaded, and it
    // loads but is some other library, for which libc serves.
    const Case cases[] = {
        {"vantrel-missing.so",
         "cannot load the CUPS module: vantrel-missing.so: cannot open shared object file"},
        {empty, "cannot load the CUPS module: " + empty + ": file too short"},
        {"libc.so.6", "the CUPS module is not Vantrel's: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.module);
        // Capturing starts before the object is made, so a message from its construction would be
        // counted too.
        testing::internal::CaptureStderr();
        printing::CupsOnDemand cups(c.module);
        // The second pass has to repeat the same results and the same reason, but not the message.
        for (int call = 0; call < 2; ++call) {
            const printing::PrinterList printers = cups.list();
            EXPECT_TRUE(printers.destinations.empty());
            EXPECT_EQ(printers.defaultName, std::nullopt);
            EXPECT_THAT(printers.failure, HasSubstr(c.reason));
            const printing::DefaultChange change = cups.makeDefault("Alpha");
            EXPECT_FALSE(change.made);
            EXPECT_EQ(change.refusal, printers.failure);
        }
        // The two passes make four requests, and the exact comparison allows one line for all of
        // them.
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string(program_invocation_short_name) + ": " + cups.list().failure + "\n");

        SystemProfile profile(std::make_unique<printing::CupsOnDemand>(c.module));
        testing::internal::CaptureStderr();
        EXPECT_FALSE(profile.write("windows", "device", "Alpha,Local Raw Printer,file:/dev/null"));
        // A substring is enough here: this is a new object, so the message about loading may be in
        // the captured text as well.
        EXPECT_THAT(testing::internal::GetCapturedStderr(),
                    HasSubstr(": cannot make \"Alpha\" the default printer: " + c.reason));
    }
}

// A scheduler that stopped: nothing is listed and every change is refused.
class StoppedSchedulerTest : public ::testing::Test {
protected:
    // Needs no running scheduler, so the fixture does not build on CupsUserTest, whose tests are
    // skipped without one.
    void SetUp() override {
        leaveStaleSocket(folder_.path() / "cups.sock");
        // CUPS takes a server name that begins with a slash as the path of a local socket.
        environment_.set("CUPS_SERVER", folder_.path() / "cups.sock");
        environment_.set("HOME", folder_.path());
        environment_.set("CUPS_SERVERROOT", folder_.path());
        environment_.unset("LPDEST");
        environment_.unset("PRINTER");
    }

    TempFolder folder_;
    ScopedEnvironment environment_;
};

TEST_F(StoppedSchedulerTest, ListsNothingAndRefusesEveryChange) {
    onNewThread([] {
        EXPECT_FALSE(printing::schedulerAnswers(printing::configuredScheduler()));
        SystemProfile profile(std::make_unique<CupsPrinters>());
        EXPECT_TRUE(profile.keyNames("Devices").empty());
        EXPECT_EQ(profile.read("windows", "device"), std::nullopt);
        EXPECT_FALSE(profile.write("windows", "device", "Alpha,Local Raw Printer,file:/dev/null"));
        EXPECT_THAT(CupsPrinters().makeDefault("Alpha").refusal,
                    HasSubstr("cannot connect to the scheduler at "));
    });
    // Writing lpoptions needs no scheduler, so the refusal has to come before the file is touched.
    EXPECT_FALSE(std::filesystem::exists(folder_.path() / ".cups" / "lpoptions"));
}

TEST_F(StoppedSchedulerTest, TheFileIsChosenUnlessCupsIsForced) {
    struct Case {
        std::optional<std::string> setting;
        bool installed;
    };
    // An empty or unknown setting acts like an unset one: the scheduler is asked, does not answer,
    // and the file is chosen. "cups" in either spelling installs CUPS all the same.
    const Case cases[] = {{std::nullopt, false}, {"", false},    {"file", false},
                          {"other", false},      {"cups", true}, {"Cups", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting.value_or("VANTREL_PRINTERS unset"));
        EXPECT_EQ(CupsChosenWith(c.setting), c.installed);
        printing::uninstallSystemPrinters();
    }
    // The same choice forced by the argument instead of the variable.
    onNewThread([] { printing::installSystemPrinters(printing::PrinterSource::Cups); });
    EXPECT_NE(printing::systemPrinters(), nullptr);
    printing::uninstallSystemPrinters();
}

// A scheduler of the test's own, for what would disturb the shared one: a default of the
// scheduler's, or a freeze.
class OwnSchedulerTest : public CupsUserTest {
protected:
    void SetUp() override {
        CupsUserTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        scheduler_ = std::make_unique<PrivateScheduler>();
        // Replaces the run's shared scheduler for this test, both for the requests made here and
        // for the commands started from it.
        environment_.set("CUPS_SERVER", scheduler_->socket());
    }

    std::unique_ptr<PrivateScheduler> scheduler_;
};

TEST_F(OwnSchedulerTest, TheDefaultIsTheOneLpstatNamesWhereverItIsSet) {
    // This default belongs to the scheduler itself and would be seen by every user of it, which is
    // why the shared one is left alone.
    ASSERT_EQ(runCommand("lpadmin -d Gamma").status, 0);
    struct Case {
        const char* what;
        std::string userLpoptions;
        std::string serverLpoptions;
        std::function<void(ScopedEnvironment&)> arrange;
        std::optional<std::string> device;
    };
    const std::string raw = ",Local Raw Printer,file:/dev/null";
    // Together the cases fix the order of the sources: LPDEST or PRINTER goes before the user's
    // lpoptions, that before the server's, and that before the scheduler's Gamma. Within one file
    // the first Default line counts. A source that names no existing queue gives no default at
    // all, rather than passing the question on to the next source.
    const Case cases[] = {
        {"the scheduler's", "", "", [](ScopedEnvironment&) {}, "Gamma" + raw},
        {"the scheduler's, with options saved for it", "Dest Gamma copies=2\n", "",
         [](ScopedEnvironment&) {}, "Gamma" + raw},
        {"the user's", "Default beta\n", "Default Alpha\n", [](ScopedEnvironment&) {},
         "beta" + raw},
        {"the first of the user's", "Dest Alpha copies=2\nDefault beta\nDefault Alpha\n", "",
         [](ScopedEnvironment&) {}, "beta" + raw},
        {"the server's lpoptions", "Dest beta copies=2\n", "Default Alpha\n",
         [](ScopedEnvironment&) {}, "Alpha" + raw},
        {"an instance, with the queue spelt as the scheduler does",
         "Dest alpha/duplex sides=two-sided-long-edge\nDefault alpha/duplex\n", "",
         [](ScopedEnvironment&) {}, "Alpha/duplex" + raw},
        {"LPDEST", "Default beta\n", "", [](ScopedEnvironment& e) { e.set("LPDEST", "alpha"); },
         "Alpha" + raw},
        {"PRINTER", "Default beta\n", "", [](ScopedEnvironment& e) { e.set("PRINTER", "Café"); },
         "Café" + raw},
        {"PRINTER=lp, which CUPS ignores", "", "",
         [](ScopedEnvironment& e) { e.set("PRINTER", "lp"); }, "Gamma" + raw},
        {"a saved default that is no queue", "Default Gone\n", "", [](ScopedEnvironment&) {},
         std::nullopt},
        {"LPDEST naming no queue", "", "", [](ScopedEnvironment& e) { e.set("LPDEST", "Gone"); },
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both files are written in every round, if only with empty text, so nothing of the case
        // before remains.
        writeFile(lpoptions(), c.userLpoptions);
        writeFile(serverRoot_.path() / "lpoptions", c.serverLpoptions);
        ScopedEnvironment environment;
        c.arrange(environment);
        EXPECT_EQ(readDevice(), c.device);
        if (c.device) {
            // "beta,Local Raw Printer,file:/dev/null" is cut to "beta". The first comma will do
            // because no expected name here contains one.
            EXPECT_EQ(lpstatDefault(), c.device->substr(0, c.device->find(',')));
        }
    }
}

// Five times what a click or a choice may take, against minutes without a bound.
constexpr auto kDeadline = std::chrono::seconds(10);

TEST_F(OwnSchedulerTest, AFrozenSchedulerHoldsUpAClickAndAChoiceOnlyAMoment) {
    const std::string raw = ",Local Raw Printer,file:/dev/null";
    onNewThread([&] {
        using Clock = std::chrono::steady_clock;
        // The same profile is used before, during and after the freeze, so the test also shows
        // that it recovers by itself.
        SystemProfile profile(std::make_unique<CupsPrinters>());
        ASSERT_TRUE(profile.write("windows", "device", "Alpha" + raw));
        const std::string saved = ReadFile(lpoptions());
        // A stopped scheduler refuses the connection at once; a frozen one just stays silent, so
        // only a time limit can end the wait.
        scheduler_->freeze();

        // The default and the list are timed together: both requests of one click share the
        // deadline.
        auto start = Clock::now();
        EXPECT_EQ(profile.read("windows", "device"), std::nullopt);
        EXPECT_TRUE(profile.keyNames("Devices").empty());
        EXPECT_LT(Clock::now() - start, kDeadline) << "the click";

        start = Clock::now();
        // A choice first looks up the printer's entry and then writes the default, so these two
        // are timed together as well.
        EXPECT_EQ(profile.read("Devices", "beta"), std::nullopt);
        // Only the write is captured, and the comparison below is exact, so its refusal has to be
        // the one line said.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(profile.write("windows", "device", "beta" + raw));
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_LT(Clock::now() - start, kDeadline) << "the choice";
        EXPECT_EQ(said, std::string(program_invocation_short_name) +
                            ": cannot make \"beta\" the default printer: the scheduler at " +
                            scheduler_->socket() + " did not answer within 1.5 s\n");
        // The write that timed out must not have changed the saved default.
        EXPECT_EQ(ReadFile(lpoptions()), saved);

        start = Clock::now();
        EXPECT_FALSE(printing::schedulerAnswers(printing::configuredScheduler()));
        EXPECT_LT(Clock::now() - start, kDeadline) << "the question at start";

        scheduler_->thaw();
        // The timeouts before must not be remembered: the first request after the thaw has to ask
        // the scheduler again.
        EXPECT_EQ(profile.keyNames("Devices").size(), 5u) << "the next click lists the printers";
        EXPECT_EQ(profile.read("windows", "device"), "Alpha" + raw);
    });
    // Confirmed by lpstat from outside: the default is still the one chosen before the freeze.
    EXPECT_EQ(lpstatDefault(), "Alpha");
}

}  // namespace
