/*
 * Plays scripts of tray clicks and menu choices to the simulator and checks what it writes:
 * transcript, exit status, standard error, settings file and default printer. Most tests hand
 * run() a whole script and compare the transcript afterwards. Where a scheduler or a printer has
 * to change while the program runs, the test talks to a live InteractiveSim one line at a time
 * instead. The fixtures build on one another, from WIN.INI to a CUPS scheduler to a network with
 * driverless printers, and the later two skip before their base's SetUp when their environment
 * variable is not set. They share one temporary folder per test, so a later run in a test sees
 * what the earlier ones left there.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CommandRun.h"
#include "InteractiveSim.h"
#include "testsupport/Lpstat.h"
#include "testsupport/PrivateScheduler.h"
#include "testsupport/RunningProgram.h"
#include "testsupport/ScopedEnvironment.h"
#include "testsupport/TempFolder.h"

namespace {

using testsupport::ReadFile;
using testsupport::TempFolder;

// Googletest makes a new fixture object for every test, so folder_ starts without settings each
// time, while several run() calls in one test work on the same settings file and WIN.INI.
class VantrelSimTest : public testing::Test {
protected:
    // Runs the simulator on the script with the executable and the Windows folder in the
    // test's folder and the printers where printers_ says (WIN.INI unless a test says CUPS);
    // standard error goes to a file of its own.
    Outcome run(const std::string& script, const std::string& extra = "") {
        folder_.write("script.txt", script);
        // environment_ comes first, so that env starts timeout and the simulator inherits the
        // variables through it. A simulator that hangs is ended after 60 seconds and fails the
        // status check instead of holding up the tests. The redirection empties stderr.txt on
        // every run, so errors() shows the latest run alone.
        const std::string command = environment_ + "timeout 60 " + std::string(VANTREL_SIM) +
                                    " --exe " + exe() + " --windows-dir " +
                                    folder_.file("windows") + " --printers " + printers_ +
                                    " --script " + folder_.file("script.txt") + " " + extra +
                                    " 2>" + folder_.file("stderr.txt");
        return RunToEnd(command);
    }
    std::string exe() const { return folder_.file("bin/VANTREL"); }
    std::string settings() const { return ReadFile(folder_.file("bin/VANTREL.INI")); }
    std::string errors() const { return ReadFile(folder_.file("stderr.txt")); }

    void SetUp() override {
        // The file .keep is there for the sake of its folder. No executable is put into bin: --exe
        // only names a path, and the settings file is expected beside it.
        folder_.write("bin/.keep", "");
        // The device line makes Laser the default, and [Devices] gives the printers in the order
        // of the menu. Choosing a printer joins its name and its entry: "Plotter=HPGL,COM1:"
        // becomes "device=Plotter,HPGL,COM1:".
        folder_.write("windows/win.ini",
                      "[windows]\r\ndevice=Laser,HPPCL,LPT1:\r\n[Devices]\r\nLaser=HPPCL,LPT1:\r\n"
                      "Plotter=HPGL,COM1:\r\n");
    }

    TempFolder folder_;
    std::string printers_ = "file";
    // Text put here must end in a space, because run() joins it directly to "timeout".
    std::string environment_;  // assignments for env(1) in front of the command
};

// What the transcript holds before the first script line is echoed with "> ". Several tests
// compare whole transcripts that begin with it, so a change in the start-up output shows in all of
// them.
constexpr const char* kStartUp =
    "tray add hwnd=2 id=0 flags=1 icon=- tip=\"\" -> 1\n"
    "tray modify hwnd=2 id=0 flags=7 icon=MAINICON tip=\"Change printer\" -> 1\n"
    "taskbar show \"Vantrel\"\n"
    "window Form1 show 323,284 378x199 \"Form1\"\n";

// Written when the program ends, and also by Shift Icon, where a tray add follows it.
constexpr const char* kIconLeaves =
    "tray delete hwnd=2 id=0 flags=7 icon=MAINICON tip=\"Change printer\" -> 1\n";

// The tray menu's line in the transcript, with the printers' entries as the transcript
// writes them.
std::string MenuLine(const std::string& at, const std::string& printers) {
    return "menu at " + at +
           " right: \"Close\" | \"Shift Icon\" | - | \"About\" | - | \"Fix HPGL\" | - | " +
           printers + " | \"\"\n";
}

// The menu's printers as long as WIN.INI is the one from SetUp: both in file order, with Laser
// checked.
constexpr const char* kLaserDefault = "[x] \"Laser\" | \"Plotter\"";

// getline drops the line end and it is put back here, so that the results compare equal to
// MenuLine(), which ends in one.
std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& start) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.starts_with(start)) {
            lines.push_back(line + "\n");
        }
    }
    return lines;
}

// The second click has two uses: its menu shows that the check mark has moved to Plotter, and
// Close can only be chosen from an open menu.
constexpr const char* kFirstRun =
    "cursor 1000 760\n"
    "tray click left\n"
    "menu \"Plotter\"\n"
    "tray click right\n"
    "menu \"Close\"\n";

constexpr const char* kSettingsAfterClose =
    "[Time]\r\nSplashTime=50\r\nCheckTime=100\r\nShiftTime=600\r\n\r\n[Options]\r\nDateIcon=1\r\n";

TEST_F(VantrelSimTest, AFirstRunChoosesAPrinterAndClosingWritesTheSettings) {
    const Outcome outcome = run(kFirstRun);
    EXPECT_EQ(outcome.status, 0) << errors();
    // The transcript is spelled out in full here, not put together from kStartUp and MenuLine(),
    // so a mistake in those helpers cannot hide in this comparison.
    EXPECT_EQ(outcome.transcript,
              "tray add hwnd=2 id=0 flags=1 icon=- tip=\"\" -> 1\n"
              "tray modify hwnd=2 id=0 flags=7 icon=MAINICON tip=\"Change printer\" -> 1\n"
              "taskbar show \"Vantrel\"\n"
              "window Form1 show 323,284 378x199 \"Form1\"\n"
              "> cursor 1000 760\n"
              "> tray click left\n"
              "menu at 1000,760 right: \"Close\" | \"Shift Icon\" | - | \"About\" | - | "
              "\"Fix HPGL\" | - | [x] \"Laser\" | \"Plotter\" | \"\"\n"
              "> menu \"Plotter\"\n"
              "broadcast WM_WININICHANGE \"windows\"\n"
              "> tray click right\n"
              "menu at 1000,760 right: \"Close\" | \"Shift Icon\" | - | \"About\" | - | "
              "\"Fix HPGL\" | - | \"Laser\" | [x] \"Plotter\" | \"\"\n"
              "> menu \"Close\"\n"
              "tray delete hwnd=2 id=0 flags=7 icon=MAINICON tip=\"Change printer\" -> 1\n"
              "exit 0\n");
    EXPECT_EQ(settings(), kSettingsAfterClose);
    // The line ends on both sides make this match a whole line, not a part of a longer one.
    EXPECT_NE(ReadFile(folder_.file("windows/win.ini")).find("\r\ndevice=Plotter,HPGL,COM1:\r\n"),
              std::string::npos);

    const Outcome second = run("tray click left\nmenu \"Close\"\n");
    EXPECT_EQ(second.status, 0) << errors();
    EXPECT_EQ(settings(), kSettingsAfterClose) << "a second run leaves the file as it was";
}

TEST_F(VantrelSimTest, EndsWithExitCodeZeroWhenTheTrayCannotBeReached) {
    const Outcome outcome = run("", "--no-thunks");
    EXPECT_EQ(outcome.status, 0) << errors();
    // With the tray out of reach the program ends before it shows a window or adds an icon, so
    // neither kStartUp nor kIconLeaves appears, and no settings are written.
    EXPECT_EQ(outcome.transcript, "exit 0\n");
    EXPECT_FALSE(std::filesystem::exists(folder_.file("bin/VANTREL.INI")));
}

TEST_F(VantrelSimTest, EveryButtonOpensTheMenuAtTheCursorRightAligned) {
    // The same position in two spellings: "512,384" as the transcript prints it and "512 384" as
    // the script takes it.
    struct Click {
        const char* at;
        const char* cursor;
        const char* button;
    };
    const Click clicks[] = {{"1000,760", "1000 760", "left"},
                            {"0,0", "0 0", "middle"},
                            {"512,384", "512 384", "right"}};
    std::string script;
    std::string expected = kStartUp;
    for (const Click& click : clicks) {
        // Script and expected transcript grow together. Each command comes back with "> " in
        // front, and the menu line stands between the click that opens the menu and the dismissal
        // that closes it.
        const std::string lines =
            "cursor " + std::string(click.cursor) + "\ntray click " + click.button + "\n";
        script += lines + "menu dismiss\n";
        expected += "> cursor " + std::string(click.cursor) + "\n> tray click " + click.button +
                    "\n" + MenuLine(click.at, kLaserDefault) + "> menu dismiss\n";
    }
    // The script never chooses Close: when its lines run out, the program still takes its icon out
    // of the tray and ends with 0.
    expected += std::string(kIconLeaves) + "exit 0\n";

    const Outcome outcome = run(script);
    EXPECT_EQ(outcome.status, 0) << errors();
    EXPECT_EQ(outcome.transcript, expected) << "each menu built afresh, no printer twice";
}

TEST_F(VantrelSimTest, FixHpglKeepsThePrinterItemsAndTheNextClickBuildsThemOnce) {
    const Outcome outcome =
        run("cursor 900 700\n"
            "tray click left\nmenu \"Fix HPGL\"\n"
            "tray click left\nmenu \"Fix HPGL\"\n"
            "tray click right\nmenu \"\"\n"
            "tray click left\nmenu \"Close\"\n");
    EXPECT_EQ(outcome.status, 0) << errors();
    // Four clicks must give four equal menu lines, which checks their number as well as their
    // text. Were the printers added to those kept from the menu before, the second line would
    // already name Laser twice.
    EXPECT_EQ(LinesStartingWith(outcome.transcript, "menu at "),
              std::vector<std::string>(4, MenuLine("900,700", kLaserDefault)));
    EXPECT_TRUE(outcome.transcript.ends_with(std::string(kIconLeaves) + "exit 0\n"))
        << outcome.transcript;
}

TEST_F(VantrelSimTest, ShiftIconTakesTheIconOutOfTheTrayAndAddsItAgain) {
    const Outcome outcome =
        run("cursor 5 5\ntray click left\nmenu \"Shift Icon\"\ntray click left\nmenu \"Close\"\n");
    EXPECT_EQ(outcome.status, 0) << errors();
    // Here the icon returns in a single add with its picture and tip, unlike at start-up, where a
    // bare add is followed by a modify. The click after it shows that the new icon still opens the
    // menu.
    EXPECT_EQ(outcome.transcript,
              std::string(kStartUp) + "> cursor 5 5\n> tray click left\n" +
                  MenuLine("5,5", kLaserDefault) + "> menu \"Shift Icon\"\n" + kIconLeaves +
                  "tray add hwnd=2 id=0 flags=7 icon=MAINICON tip=\"Change printer\" -> 1\n"
                  "> tray click left\n" +
                  MenuLine("5,5", kLaserDefault) + "> menu \"Close\"\n" + kIconLeaves + "exit 0\n");
}

TEST_F(VantrelSimTest, AScriptLineThatCannotBeCarriedOutEndsWithStatusThree) {
    const Outcome outcome = run("cursor 5 5\nmenu \"Close\"\n");
    EXPECT_EQ(outcome.status, 3);
    EXPECT_NE(errors().find("script line 2"), std::string::npos) << errors();
    EXPECT_EQ(outcome.transcript.find("exit "), std::string::npos);
}

// The simulator against the private CUPS scheduler, with a home folder of its own so that
// the user's default printer (lpoptions) is the test's alone.
class VantrelSimWithCups : public VantrelSimTest {
protected:
    void SetUp() override {
        if (std::getenv("VANTREL_TEST_CUPS") == nullptr) {
            GTEST_SKIP() << "no private CUPS scheduler: VANTREL_TEST_CUPS is not set";
        }
        // Reached only when the scheduler is there. GTEST_SKIP returns from this function, and
        // googletest then leaves out the test's body, so nothing runs on a half-prepared fixture.
        VantrelSimTest::SetUp();
        folder_.write("home/.keep", "");
        printers_ = "cups";
        // LPDEST and PRINTER would take precedence over the default stored in the home folder, so
        // both are removed. HOME leads libcups to the test's own lpoptions.
        environment_ = "env -u LPDEST -u PRINTER HOME=" + folder_.file("home") + " ";
    }

    std::vector<std::string> lpstat(const std::string& option) const {
        return testsupport::Lpstat(folder_.file("home"), option);
    }
    std::string defaultPrinter() const { return testsupport::LpstatDefault(folder_.file("home")); }
};

// Writes a name as both the script and the transcript spell it: a"b becomes "a\"b". Other bytes,
// such as commas and accented letters, pass unchanged.
std::string Quoted(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    return quoted + "\"";
}

// The menu knows the default by its name up to the first comma, so a printer whose name holds
// a comma is made the default but never shown checked.
std::string PrinterEntries(const std::vector<std::string>& printers, const std::string& current) {
    std::string entries;
    for (const std::string& name : printers) {
        if (!entries.empty()) {
            entries += " | ";
        }
        // With printers Alpha and beta and beta as the default, this gives "Alpha" | [x] "beta".
        // An empty current checks none of them, which is how the tests describe a user without a
        // default.
        const bool checked = name == current && name.find(',') == std::string::npos;
        entries += (checked ? "[x] " : "") + Quoted(name);
    }
    return entries;
}

TEST_F(VantrelSimWithCups, EachPrinterChosenInTheMenuBecomesTheDefaultThatLpstatNames) {
    const std::vector<std::string> printers = lpstat("-e");
    ASSERT_GE(printers.size(), 2u) << "the scheduler has too few printers for this test";
    // Each round starts a new simulator, but the default lives on in the test's home folder. The
    // first menu of a round must therefore show the printer chosen in the round before, which
    // current carries over.
    std::string current = defaultPrinter();
    for (const std::string& chosen : printers) {
        const Outcome outcome = run("cursor 1000 760\ntray click left\nmenu " + Quoted(chosen) +
                                    "\ntray click right\nmenu \"Close\"\n");
        EXPECT_EQ(outcome.status, 0) << errors();
        EXPECT_EQ(outcome.transcript,
                  std::string(kStartUp) + "> cursor 1000 760\n> tray click left\n" +
                      MenuLine("1000,760", PrinterEntries(printers, current)) + "> menu " +
                      Quoted(chosen) +
                      "\nbroadcast WM_WININICHANGE \"windows\"\n> tray click right\n" +
                      MenuLine("1000,760", PrinterEntries(printers, chosen)) +
                      "> menu \"Close\"\n" + kIconLeaves + "exit 0\n");
        EXPECT_EQ(defaultPrinter(), chosen);
        current = chosen;
    }
}

TEST_F(VantrelSimWithCups, EndsWithExitCodeZeroWhenTheTrayCannotBeReached) {
    const Outcome outcome = run("", "--no-thunks");
    EXPECT_EQ(outcome.status, 0) << errors();
    EXPECT_EQ(outcome.transcript, "exit 0\n");
}

// Five times what a click or a choice may take, against minutes without a bound.
constexpr auto kDeadline = std::chrono::seconds(10);

TEST_F(VantrelSimWithCups, AFrozenSchedulerHoldsUpAClickAndAChoiceOnlyAMomentAndChangesNothing) {
    // Frozen here and there, so a scheduler of the test's own.
    testsupport::PrivateScheduler scheduler;
    // An empty server root keeps the machine's own CUPS client settings and default printer out of
    // this test.
    folder_.write("serverroot/.keep", "");
    // environment_ reaches only commands that go through run() or use it themselves, so a
    // simulator started this way is given its variables here.
    InteractiveSim sim({VANTREL_SIM, "--exe", exe(), "--windows-dir", folder_.file("windows"),
                        "--printers", "cups"},
                       {{"HOME", folder_.file("home")},
                        {"CUPS_SERVER", scheduler.socket()},
                        {"CUPS_SERVERROOT", folder_.file("serverroot")},
                        {"LPDEST", std::nullopt},
                        {"PRINTER", std::nullopt}},
                       folder_.file("stderr.txt"));
    // MenuLine() cannot write this menu: with no printers it would still put their separator in
    // and leave two bars with nothing between them.
    const std::string noPrinters =
        "menu at 1000,760 right: \"Close\" | \"Shift Icon\" | - | \"About\" | - | "
        "\"Fix HPGL\" | - | \"\"";
    const std::string printers = MenuLine(
        "1000,760", PrinterEntries({"Alpha", "beta", "Café", "Gamma", "Odd,Name=[1]&x"}, ""));
    using Clock = std::chrono::steady_clock;
    sim.send("cursor 1000 760");

    scheduler.freeze();
    auto start = Clock::now();
    sim.send("tray click left");
    EXPECT_EQ(sim.lineStartingWith("menu at ", kDeadline), noPrinters);
    EXPECT_LT(Clock::now() - start, kDeadline) << "the click";
    sim.send("menu dismiss");

    // The next click asks the scheduler again, so the menu that came up without printers must not
    // be remembered. This menu is left open for the choice below.
    scheduler.thaw();
    sim.send("tray click left");
    EXPECT_EQ(sim.lineStartingWith("menu at ", kDeadline) + "\n", printers);

    // Frozen only after the menu has opened, so that "beta" can be chosen from it and it is the
    // change of default, not the listing, that meets the silent scheduler.
    scheduler.freeze();
    start = Clock::now();
    sim.send("menu \"beta\"");
    EXPECT_EQ(sim.lineStartingWith("messagebox ", kDeadline),
              "messagebox stop ok \"Unable to write to win.ini.\" caption \"Vantrel\"");
    EXPECT_LT(Clock::now() - start, kDeadline) << "the choice";

    scheduler.thaw();
    sim.send("answer ok");
    sim.send("tray click left");
    EXPECT_EQ(sim.lineStartingWith("menu at ", kDeadline) + "\n", printers)
        << "the printers again, and no default";
    sim.send("menu \"Close\"");
    EXPECT_EQ(sim.lineStartingWith("exit ", kDeadline), "exit 0");
    EXPECT_EQ(sim.exitStatus(), 0);
    // The whole of standard error is compared, so the click on the frozen scheduler must have left
    // no message of its own. It is read after exitStatus(), when the program has finished writing.
    EXPECT_EQ(errors(), "vantrel-sim: cannot make \"beta\" the default printer: the scheduler at " +
                            scheduler.socket() + " did not answer within 1.5 s\n");
    // lpstat runs with this process's variables, which so far name another scheduler. Without this
    // line the check would ask the wrong one.
    testsupport::ScopedEnvironment environment;
    environment.set("CUPS_SERVER", scheduler.socket());
    EXPECT_EQ(defaultPrinter(), "");
}

// Whether `holds` came true within `deadline`, asked every tenth of a second.
bool HoldsWithin(std::chrono::seconds deadline, const std::function<bool()>& holds) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    // The condition is asked before the clock is looked at, so it is tried at least once, and an
    // answer that comes true late still counts. A slow condition can make the wait longer than the
    // deadline.
    while (!holds()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

bool Lists(const std::vector<std::string>& lines, const std::string& name) {
    return std::find(lines.begin(), lines.end(), name) != lines.end();
}

// The simulator on a network of the test's own (tests/support/driverless-network.sh), where
// IPP Everywhere printers announce themselves through avahi as driverless printers do.
class VantrelSimOnNetwork : public VantrelSimWithCups {
protected:
    void SetUp() override {
        if (std::getenv("VANTREL_TEST_NETWORK") == nullptr) {
            GTEST_SKIP() << "no network of the tests' own: run under driverless-network.sh";
        }
        VantrelSimWithCups::SetUp();
    }

    // A printer that announces itself as `name` (CUPS names it with underscores) and keeps the
    // jobs it gets in spool/<port>; it stops announcing when the object goes.
    std::unique_ptr<testsupport::RunningProgram> announce(const std::string& name, int port) {
        // Each port has a spool folder of its own, so that a test can tell which printer got a
        // job. It is made here because spooled() lists it, and directory_iterator throws when the
        // folder is missing. The -k option makes the printer keep the job files that spooled()
        // looks for.
        const std::string spool = folder_.file("spool/" + std::to_string(port));
        std::filesystem::create_directories(spool);
        // env looks for it on PATH, then becomes it.
        auto printer = std::make_unique<testsupport::RunningProgram>(testsupport::Launch{
            "/usr/bin/env",
            {},
            folder_.file("ippeveprinter-" + std::to_string(port) + ".txt"),
            {"ippeveprinter", "-p", std::to_string(port), "-d", spool, "-k", "-f",
             "image/pwg-raster", "-M", "Maker", "-m", "Model " + std::to_string(port), name},
        });
        return printer;
    }

    std::vector<std::string> spooled(int port) const {
        std::vector<std::string> files;
        for (const auto& entry :
             std::filesystem::directory_iterator(folder_.file("spool/" + std::to_string(port)))) {
            files.push_back(entry.path().filename());
        }
        return files;
    }

    // Dismisses the menu again, so that the caller can click next without one standing open.
    std::string menuAfterClick(InteractiveSim& sim) {
        sim.send("tray click left");
        const std::string menu = sim.lineStartingWith("menu at ", kDeadline) + "\n";
        sim.send("menu dismiss");
        return menu;
    }

    // Chooses `printer` in the menu, and again, as a user would, after a refusal: a printer
    // found on the network moments ago may not have its address yet where avahi is slow
    // (libcups takes seconds for it on a loaded machine), and its choice is then refused
    // within its budget.
    bool choose(InteractiveSim& sim, const std::string& printer) {
        return HoldsWithin(2 * kDeadline, [&] {
            sim.send("tray click left");
            sim.lineStartingWith("menu at ", kDeadline);
            sim.send("menu " + Quoted(printer));
            std::string effect;
            // An empty start matches any line, so this reads on past the echoed commands to the
            // first line that the program itself writes. After "> menu \"Office_Laser\"" that is a
            // broadcast if the default was changed, and otherwise the refusal.
            do {
                effect = sim.lineStartingWith("", kDeadline);
            } while (effect.starts_with("> "));
            if (effect.starts_with("broadcast ")) {
                return true;
            }
            // The message box of the refusal has to be answered before the next round can click
            // the tray.
            sim.send("answer ok");
            return false;
        });
    }

    // Names no CUPS_SERVER, unlike the test with the frozen scheduler, so the simulator talks to
    // the same scheduler as this process's lpstat.
    InteractiveSim interactiveSim() {
        return InteractiveSim(
            {VANTREL_SIM, "--exe", exe(), "--windows-dir", folder_.file("windows"), "--printers",
             "cups"},
            {{"HOME", folder_.file("home")}, {"LPDEST", std::nullopt}, {"PRINTER", std::nullopt}},
            folder_.file("stderr.txt"));
    }
};

TEST_F(VantrelSimOnNetwork, ListsWhatLpstatListsAndAChoiceMakesLpPrintToTheDriverlessPrinter) {
    const auto office = announce("Office Laser", 8631);
    const auto backRoom = announce("Back Room", 8632);
    // The names are awaited in the spelling that CUPS gives them, with underscores for spaces.
    // Only then is the list read that the menu is compared with, since printers appear one by one.
    ASSERT_TRUE(HoldsWithin(kDeadline, [&] {
        const auto printers = lpstat("-e");
        return Lists(printers, "Office_Laser") && Lists(printers, "Back_Room");
    })) << "the printers were not announced";
    const std::vector<std::string> printers = lpstat("-e");

    InteractiveSim sim = interactiveSim();
    sim.send("cursor 1000 760");
    EXPECT_EQ(menuAfterClick(sim), MenuLine("1000,760", PrinterEntries(printers, "")));
    ASSERT_TRUE(choose(sim, "Office_Laser")) << errors();
    EXPECT_EQ(menuAfterClick(sim), MenuLine("1000,760", PrinterEntries(printers, "Office_Laser")));
    EXPECT_EQ(defaultPrinter(), "Office_Laser");
    // The simulator is closed before anything is printed, so the job below can find its printer
    // only through the default that was stored.
    sim.send("tray click left");
    sim.send("menu \"Close\"");
    EXPECT_EQ(sim.lineStartingWith("exit ", kDeadline), "exit 0");

    // A PWG raster page as far as the scheduler tells its type; the printer keeps it as sent.
    std::string page = "RaS2PwgRaster";
    // Four bytes of sync word and a page header of 1796 bytes, 1800 in all. The text fills the
    // first 13 and zeros the rest.
    page.resize(4 + 1796, '\0');
    folder_.write("page.pwg", page);
    // lp is given no printer name, so the job goes to the default in the test's home folder, which
    // environment_ points to.
    const Outcome printed = RunToEnd(environment_ + "lp " + folder_.file("page.pwg") + " 2>&1");
    EXPECT_EQ(printed.status, 0) << printed.transcript;
    EXPECT_TRUE(HoldsWithin(kDeadline, [&] { return !spooled(8631).empty(); }))
        << "Office Laser did not receive the job";
    EXPECT_TRUE(spooled(8632).empty());
}

TEST_F(VantrelSimOnNetwork, APrinterThatStopsAnnouncingLeavesTheMenu) {
    const auto attic = announce("Attic Jet", 8633);
    // Not const, because the test lets go of this printer halfway, while the other one goes on
    // announcing itself.
    auto hall = announce("Hall Printer", 8634);
    ASSERT_TRUE(HoldsWithin(kDeadline, [&] { return Lists(lpstat("-e"), "Hall_Printer"); }));
    InteractiveSim sim = interactiveSim();
    sim.send("cursor 1000 760");
    EXPECT_EQ(menuAfterClick(sim), MenuLine("1000,760", PrinterEntries(lpstat("-e"), "")));

    hall.reset();
    ASSERT_TRUE(HoldsWithin(kDeadline, [&] { return !Lists(lpstat("-e"), "Hall_Printer"); }));
    std::string menu;
    // lpstat has already dropped the printer, but the simulator may hear of it later, so the menu
    // gets a wait of its own. The last menu is kept for the full comparison that follows.
    EXPECT_TRUE(HoldsWithin(kDeadline, [&] {
        menu = menuAfterClick(sim);
        return menu.find("Hall_Printer") == std::string::npos;
    })) << menu;
    EXPECT_EQ(menu, MenuLine("1000,760", PrinterEntries(lpstat("-e"), "")));
    sim.send("tray click left");
    sim.send("menu \"Close\"");
    EXPECT_EQ(sim.lineStartingWith("exit ", kDeadline), "exit 0");
}

TEST_F(VantrelSimOnNetwork, TheTemporaryQueueOfADriverlessDefaultIsMadeAgainWhenRemoved) {
    const auto cellar = announce("Cellar Printer", 8635);
    ASSERT_TRUE(HoldsWithin(kDeadline, [&] { return Lists(lpstat("-e"), "Cellar_Printer"); }));
    InteractiveSim sim = interactiveSim();
    sim.send("cursor 1000 760");
    ASSERT_TRUE(choose(sim, "Cellar_Printer")) << errors();
    ASSERT_EQ(defaultPrinter(), "Cellar_Printer");

    // As the scheduler removes a temporary queue a minute after its last use.
    const Outcome removed = RunToEnd("lpadmin -x Cellar_Printer 2>&1");
    ASSERT_EQ(removed.status, 0) << removed.transcript;
    // The simulator is still running and gets no command during this wait, so the default has to
    // come back without a click. The menu after it must show the printer checked again.
    EXPECT_TRUE(HoldsWithin(kDeadline, [&] { return defaultPrinter() == "Cellar_Printer"; }))
        << "no queue was made again";
    EXPECT_EQ(menuAfterClick(sim),
              MenuLine("1000,760", PrinterEntries(lpstat("-e"), "Cellar_Printer")));
    sim.send("tray click left");
    sim.send("menu \"Close\"");
    EXPECT_EQ(sim.lineStartingWith("exit ", kDeadline), "exit 0");
}

}  // namespace
