#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CupsTestSupport.h"
#include "printing/CupsPrinters.h"
#include "printing/SystemPrinters.h"
#include "testsupport/ScopedEnvironment.h"
#include "testsupport/TempFolder.h"

namespace {

using printing::CupsPrinters;
using printing::SystemProfile;
using ::testing::Contains;
using ::testing::HasSubstr;
using testsupport::ReadFile;
using testsupport::ScopedEnvironment;
using testsupport::TempFolder;

// scripts/lib/cups.sh adds these beside the ordinary test printers.
const std::vector<std::string> kOddPrinters = {"Odd,Name=[1]&x", "Café"};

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
    ASSERT_LT(path.native().size(), sizeof(address.sun_path));
    std::strcpy(address.sun_path, path.c_str());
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

std::optional<std::string> readDevice() {
    return onNewThread(
        [] { return SystemProfile(std::make_unique<CupsPrinters>()).read("windows", "device"); });
}

bool makeDefault(const std::string& name) {
    return onNewThread([&] { return CupsPrinters().makeDefault(name); });
}

// Installs the printer configuration chosen at start with VANTREL_PRINTERS set to `setting`
// (or unset), and says whether CUPS was chosen; the caller uninstalls it.
bool CupsChosenWith(const std::optional<std::string>& setting) {
    ScopedEnvironment environment;
    setting ? environment.set("VANTREL_PRINTERS", *setting) : environment.unset("VANTREL_PRINTERS");
    onNewThread([] { printing::installSystemPrinters(printing::PrinterSource::Automatic); });
    return printing::systemPrinters() != nullptr;
}

// Every test talks to the private scheduler as a user of its own: a new HOME and no LPDEST
// or PRINTER, and no server-wide lpoptions or client.conf of this machine.
class CupsPrintersTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("VANTREL_TEST_CUPS") == nullptr) {
            GTEST_SKIP() << "no private CUPS scheduler; scripts/test starts one and sets "
                            "VANTREL_TEST_CUPS";
        }
        environment_.set("HOME", home_.path());
        environment_.set("CUPS_SERVERROOT", serverRoot_.path());
        environment_.unset("LPDEST");
        environment_.unset("PRINTER");
        printers_ = lpstatPrinters();
        ASSERT_GE(printers_.size(), 3u) << "the private scheduler should have test printers";
    }

    std::filesystem::path lpoptions() const { return home_.path() / ".cups" / "lpoptions"; }

    TempFolder home_;
    TempFolder serverRoot_;
    ScopedEnvironment environment_;
    std::vector<std::string> printers_;
};

TEST_F(CupsPrintersTest, ListsTheSchedulersPrintersInItsOrder) {
    auto destinations = onNewThread([] { return CupsPrinters().destinations(); });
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
    auto value = onNewThread([&] {
        return SystemProfile(std::make_unique<CupsPrinters>()).read("DEVICES", printers_[1]);
    });
    EXPECT_EQ(value, "Local Raw Printer,file:/dev/null");
}

TEST_F(CupsPrintersTest, WritingDeviceMakesThePrinterTheDefaultThatLpstatShows) {
    ASSERT_EQ(lpstatDefault(), std::nullopt) << "the private scheduler should have no default";
    EXPECT_EQ(readDevice(), std::nullopt);

    for (const auto& name : printers_) {
        SCOPED_TRACE(name);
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
    const std::string instance = printers_[0] + "/duplex";
    writeFile(lpoptions(), "Dest " + instance + " sides=two-sided-long-edge\nDest " + printers_[1] +
                               " media=iso_a4_210x297mm\n");
    auto names = namesOf(onNewThread([] { return CupsPrinters().destinations(); }));
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[0], printers_[0]);
    EXPECT_EQ(names[1], instance);

    auto optionsStay = [&] {
        EXPECT_THAT(runCommand("lpoptions -p " + shellQuoted(instance)).output,
                    HasSubstr("sides=two-sided-long-edge"));
        EXPECT_THAT(runCommand("lpoptions -p " + shellQuoted(printers_[1])).output,
                    HasSubstr("media=iso_a4_210x297mm"));
    };
    EXPECT_TRUE(makeDefault(printers_[2]));
    EXPECT_EQ(lpstatDefault(), printers_[2]);
    optionsStay();

    EXPECT_TRUE(makeDefault(instance));
    EXPECT_EQ(lpstatDefault(), instance);
    EXPECT_EQ(readDevice(), instance + ",Local Raw Printer,file:/dev/null");
    optionsStay();
    EXPECT_EQ(namesOf(onNewThread([] { return CupsPrinters().destinations(); })), names);
}

TEST_F(CupsPrintersTest, AChoiceThatWouldNotTakeEffectIsRefused) {
    struct Case {
        const char* what;
        std::function<void(ScopedEnvironment&)> arrange;
        std::string target;
        bool accepted;
    };
    const std::string& earlier = printers_[0];
    const std::string& chosen = printers_[1];
    const std::string& other = printers_[2];
    const std::filesystem::path missingHome = home_.path() / "missing";
    const Case cases[] = {
        {"an unknown printer", [](ScopedEnvironment&) {}, "No such printer", false},
        {"an unknown instance", [](ScopedEnvironment&) {}, chosen + "/none", false},
        {"HOME names no folder", [&](ScopedEnvironment& e) { e.set("HOME", missingHome); }, chosen,
         false},
        {"LPDEST names another", [&](ScopedEnvironment& e) { e.set("LPDEST", other); }, chosen,
         false},
        {"LPDEST is empty", [&](ScopedEnvironment& e) { e.set("LPDEST", ""); }, chosen, false},
        {"PRINTER names another", [&](ScopedEnvironment& e) { e.set("PRINTER", other); }, chosen,
         false},
        {"LPDEST names the chosen one", [&](ScopedEnvironment& e) { e.set("LPDEST", chosen); },
         chosen, true},
        {"PRINTER is lp, which CUPS ignores", [&](ScopedEnvironment& e) { e.set("PRINTER", "lp"); },
         chosen, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(makeDefault(earlier));
        const std::string saved = ReadFile(lpoptions());
        {
            ScopedEnvironment environment;
            c.arrange(environment);
            EXPECT_EQ(makeDefault(c.target), c.accepted);
        }
        if (c.accepted) {
            EXPECT_EQ(lpstatDefault(), c.target);
        } else {
            EXPECT_EQ(lpstatDefault(), earlier);
            EXPECT_EQ(ReadFile(lpoptions()), saved);
        }
        EXPECT_FALSE(std::filesystem::exists(missingHome));
    }
}

TEST_F(CupsPrintersTest, AnLpoptionsThatCannotBeWrittenIsRefused) {
    std::filesystem::create_directories(lpoptions());
    EXPECT_FALSE(makeDefault(printers_[0]));
    EXPECT_EQ(lpstatDefault(), std::nullopt);
}

TEST_F(CupsPrintersTest, TheSchedulerAnswersSoCupsIsChosen) {
    EXPECT_TRUE(onNewThread([] { return CupsPrinters::schedulerAnswers(); }));
    struct Case {
        std::optional<std::string> setting;
        bool installed;
    };
    const Case cases[] = {{std::nullopt, true}, {"cups", true}, {"file", false}, {"FILE", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting.value_or("VANTREL_PRINTERS unset"));
        EXPECT_EQ(CupsChosenWith(c.setting), c.installed);
        if (c.installed) {
            auto keys = onNewThread([] { return printing::systemPrinters()->keyNames("Devices"); });
            EXPECT_EQ(keys, printers_);
        }
        printing::uninstallSystemPrinters();
    }
}

// A scheduler that stopped: nothing is listed and every change is refused.
class StoppedSchedulerTest : public ::testing::Test {
protected:
    void SetUp() override {
        leaveStaleSocket(folder_.path() / "cups.sock");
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
        EXPECT_FALSE(CupsPrinters::schedulerAnswers());
        SystemProfile profile(std::make_unique<CupsPrinters>());
        EXPECT_TRUE(profile.keyNames("Devices").empty());
        EXPECT_EQ(profile.read("windows", "device"), std::nullopt);
        EXPECT_FALSE(profile.write("windows", "device", "Alpha,Local Raw Printer,file:/dev/null"));
        EXPECT_FALSE(CupsPrinters().makeDefault("Alpha"));
    });
    EXPECT_FALSE(std::filesystem::exists(folder_.path() / ".cups" / "lpoptions"));
}

TEST_F(StoppedSchedulerTest, TheFileIsChosenUnlessCupsIsForced) {
    struct Case {
        std::optional<std::string> setting;
        bool installed;
    };
    const Case cases[] = {{std::nullopt, false}, {"", false},    {"file", false},
                          {"other", false},      {"cups", true}, {"Cups", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting.value_or("VANTREL_PRINTERS unset"));
        EXPECT_EQ(CupsChosenWith(c.setting), c.installed);
        printing::uninstallSystemPrinters();
    }
    onNewThread([] { printing::installSystemPrinters(printing::PrinterSource::Cups); });
    EXPECT_NE(printing::systemPrinters(), nullptr);
    printing::uninstallSystemPrinters();
}

}  // namespace
