/*
 * Tests SystemProfile, which presents a printer configuration as the [Devices] section and the
 * device key of [windows]. The profile owns a FakePrinters, but the test shares its
 * FakePrinterState, so it can change printers and default behind the profile's back and count what
 * was asked. Reads turn into listings, and a write to device turns into a choice of default
 * printer. A SharedListing in scope makes reads share one listing until a write or a nested
 * SharedListing starts it over. The last test covers the configuration installed for the whole
 * process.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "printing/SharedListing.h"
#include "printing/SystemPrinters.h"
#include "testsupport/FakePrinters.h"

namespace {

using printing::Destination;
using printing::SystemProfile;
using testsupport::FakePrinters;
using testsupport::FakePrinterState;

// The names are awkward on purpose: a leading blank, a letter outside ASCII, the characters that
// separate parts of an INI line, an empty value, and "Odd", which is also the beginning of
// "Odd,Name=[1]&x".
class SystemProfileTest : public ::testing::Test {
protected:
    SystemProfileTest() : profile_(std::make_unique<FakePrinters>(state_)) {
        state_->destinations = {
            {"HP LaserJet", "HPPCL,LPT1:"},
            {"Café", "PSCRIPT,FILE:"},
            {" Lead", "EPSON9,COM1:"},
            {"a=b&[c]", "HPPCL,LPT2:"},
            {"Odd", "Local Raw Printer,file:/dev/null"},
            {"Odd,Name=[1]&x", "Local Raw Printer,file:/dev/null"},
            {"Plotter", ""},
        };
    }

    // Must stay declared before profile_: members are initialised in this order, and the
    // constructor hands state_ to the fake inside profile_.
    std::shared_ptr<FakePrinterState> state_ = std::make_shared<FakePrinterState>();
    SystemProfile profile_;
};

TEST_F(SystemProfileTest, OwnsTheDevicesSectionAndTheDeviceKeyOnly) {
    struct Case {
        const char* section;
        const char* key;
        bool owned;
    };
    // Section and key are compared without regard to case but as a whole, so "devices" is not the
    // device key and "Devices2" or " Devices" is not the section. An unknown or empty key of
    // [Devices] is still owned.
    const Case cases[] = {
        {"Devices", "", true},         {"DEVICES", "HP LaserJet", true},
        {"devices", "anything", true}, {"windows", "device", true},
        {"WINDOWS", "DeViCe", true},   {"windows", "", false},
        {"windows", "load", false},    {"windows", "devices", false},
        {"Devices2", "", false},       {" Devices", "", false},
        {"PrinterPorts", "", false},   {"intl", "device", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("[") + c.section + "] " + c.key);
        EXPECT_EQ(profile_.owns(c.section, c.key), c.owned);
    }
    // Owning a section means owning all of it, so [windows] with its single owned key does not
    // count.
    EXPECT_TRUE(profile_.ownsSection("dEVICES"));
    EXPECT_FALSE(profile_.ownsSection("windows"));
}

TEST_F(SystemProfileTest, ReadsAPrinterByItsExactNameFoldingOnlyAToZ) {
    struct Case {
        const char* key;
        std::optional<std::string> value;
    };
    // "cAFé" matches because only its ASCII letters differ, while "CafÉ" differs in a letter that
    // is not folded. Blanks count, and a key is not cut at its equals sign, so "a" does not find
    // "a=b&[c]". An empty value, as for Plotter, is a different answer from no value.
    const Case cases[] = {
        {"HP LaserJet", "HPPCL,LPT1:"},
        {"hp laserjet", "HPPCL,LPT1:"},
        {"cAFé", "PSCRIPT,FILE:"},
        {"CafÉ", std::nullopt},
        {" Lead", "EPSON9,COM1:"},
        {"Lead", std::nullopt},
        {"A=B&[C]", "HPPCL,LPT2:"},
        {"a", std::nullopt},
        {"odd,name=[1]&X", "Local Raw Printer,file:/dev/null"},
        {"Plotter", ""},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("key \"") + c.key + "\"");
        EXPECT_EQ(profile_.read("devices", c.key), c.value);
    }
    EXPECT_EQ(profile_.read("windows", "load"), std::nullopt);
}

TEST_F(SystemProfileTest, ListsTheKeyNamesInTheConfigurationsOrder) {
    EXPECT_EQ(profile_.keyNames("Devices"),
              (std::vector<std::string>{"HP LaserJet", "Café", " Lead", "a=b&[c]", "Odd",
                                        "Odd,Name=[1]&x", "Plotter"}));
    EXPECT_TRUE(profile_.keyNames("windows").empty());

    // The fixture's profile sees the change at once, because no SharedListing is in scope to keep
    // the earlier list.
    state_->destinations.clear();
    EXPECT_TRUE(profile_.keyNames("Devices").empty());
}

TEST_F(SystemProfileTest, DeviceReadsAsTheDefaultPrintersEntry) {
    state_->defaultName = "Café";
    EXPECT_EQ(profile_.read("windows", "device"), "Café,PSCRIPT,FILE:");

    // The default keeps its own spelling in the answer, although the search for its entry folds
    // case: "hp laserjet" is joined with the value listed under "HP LaserJet".
    state_->defaultName = "hp laserjet";
    EXPECT_EQ(profile_.read("Windows", "Device"), "hp laserjet,HPPCL,LPT1:");

    // The comma after the name stays even when the value is empty, so the name can still be told
    // from what follows.
    state_->defaultName = "Plotter";
    EXPECT_EQ(profile_.read("windows", "device"), "Plotter,");

    // A default that the list does not hold, such as an instance nobody saved.
    state_->defaultName = "HP LaserJet/duplex";
    EXPECT_EQ(profile_.read("windows", "device"), "HP LaserJet/duplex,");

    // Without a default there is no value at all, not a lone comma.
    state_->defaultName.reset();
    EXPECT_EQ(profile_.read("windows", "device"), std::nullopt);
}

TEST_F(SystemProfileTest, WritingDeviceMakesTheNamedPrinterTheDefault) {
    struct Case {
        const char* value;
        std::optional<std::string> chosen;
    };
    // Names may contain commas, so the value cannot simply be cut at the first one. A listed name
    // matches when the value begins with it and then ends or goes on with a comma, and the longest
    // match wins: "Odd,Name=[1]&x,Local Raw Printer,..." begins with "Odd," too, yet chooses the
    // longer name. "HP LaserJet2,..." fails because a 2 follows the name. What comes after the
    // name is not checked.
    const Case cases[] = {
        {"HP LaserJet,HPPCL,LPT1:", "HP LaserJet"},
        {"hp laserjet,whatever follows", "HP LaserJet"},
        {"HP LaserJet", "HP LaserJet"},
        {"Plotter,", "Plotter"},
        {"Odd,Local Raw Printer,file:/dev/null", "Odd"},
        {"Odd,Name=[1]&x,Local Raw Printer,file:/dev/null", "Odd,Name=[1]&x"},
        {" Lead,EPSON9,COM1:", " Lead"},
        {"Lead,EPSON9,COM1:", std::nullopt},
        {"HP LaserJe,HPPCL,LPT1:", std::nullopt},
        {"HP LaserJet2,HPPCL,LPT1:", std::nullopt},
        {"CafÉ,PSCRIPT,FILE:", std::nullopt},
        {",HP LaserJet", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("device=") + c.value);
        // The state is shared by all rows, so the choice of the row before has to go first.
        state_->madeDefault.clear();
        EXPECT_EQ(profile_.write("windows", "device", c.value), c.chosen.has_value());
        if (c.chosen) {
            // The printer is chosen once and under the spelling of the list, even if the value
            // said "hp laserjet".
            EXPECT_EQ(state_->madeDefault, std::vector<std::string>{*c.chosen});
        } else {
            EXPECT_TRUE(state_->madeDefault.empty());
        }
    }
}

TEST_F(SystemProfileTest, ARefusedChoiceSaysOnStandardErrorWhichPrinterAndWhy) {
    struct Case {
        const char* what;
        std::function<void(FakePrinterState&)> arrange;
        const char* value;
        std::string said;  // after "cannot make "
    };
    // The name in the message is the listed one if the value matched, with its commas. With no
    // match it is the text before the first comma, so "Lead,EPSON9,COM1:" is reported as "Lead".
    // When the list itself failed, that failure is the reason given, instead of a claim that the
    // printer is not installed.
    const Case cases[] = {
        {"the configuration refuses", [](FakePrinterState& s) { s.refuses = true; },
         "Odd,Name=[1]&x,Local Raw Printer,file:/dev/null",
         "\"Odd,Name=[1]&x\" the default printer: the fake configuration refuses every change"},
        {"no such printer", [](FakePrinterState&) {},
         "Lead,EPSON9,COM1:", "\"Lead\" the default printer: no printer of that name is installed"},
        {"the list could not be had",
         [](FakePrinterState& s) {
             s.destinations.clear();
             s.failure = "the scheduler at /run/cups.sock did not answer within 1.5 s";
         },
         "Café,PSCRIPT,FILE:",
         "\"Café\" the default printer: the scheduler at /run/cups.sock did not answer within "
         "1.5 s"},
        {"a choice that is made", [](FakePrinterState&) {}, "Café,PSCRIPT,FILE:", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row arranges a copy with its own profile, so a refusal or a cleared list does not
        // reach the next row.
        auto state = std::make_shared<FakePrinterState>(*state_);
        c.arrange(*state);
        SystemProfile profile(std::make_unique<FakePrinters>(state));
        testing::internal::CaptureStderr();
        // The result and the message go together: true with silence, false with one line on
        // standard error.
        EXPECT_EQ(profile.write("windows", "device", c.value), c.said.empty());
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  c.said.empty() ? ""
                                 : std::string(program_invocation_short_name) + ": cannot make " +
                                       c.said + "\n");
    }
}

TEST_F(SystemProfileTest, DevicesAndUnownedKeysAreNeverWritten) {
    // [Devices] is owned for reading, yet a write to it is refused, whether the printer exists or
    // not. The reads below show that nothing changed.
    EXPECT_FALSE(profile_.write("Devices", "HP LaserJet", "HPPCL,LPT2:"));
    EXPECT_FALSE(profile_.write("Devices", "New", "HPPCL,LPT2:"));
    EXPECT_FALSE(profile_.write("windows", "load", "HP LaserJet"));
    EXPECT_TRUE(state_->madeDefault.empty());
    EXPECT_EQ(profile_.read("Devices", "HP LaserJet"), "HPPCL,LPT1:");
    EXPECT_EQ(profile_.read("Devices", "New"), std::nullopt);
}

// A click reads device and the key names, both from one listing.
TEST_F(SystemProfileTest, TheReadsOfOneClickShareOneListing) {
    state_->defaultName = "Odd";
    {
        const printing::SharedListing click;
        EXPECT_EQ(profile_.read("windows", "device"), "Odd,Local Raw Printer,file:/dev/null");
        // Both changes come after the first read has made the listing, so neither may show before
        // the scope ends.
        state_->destinations.push_back({"Added", "HPPCL,LPT3:"});
        state_->defaultName = "Added";
        EXPECT_EQ(profile_.keyNames("Devices").size(), 7u) << "what the first read saw";
        EXPECT_EQ(profile_.read("Devices", "Added"), std::nullopt);
        EXPECT_EQ(state_->listings, 1);
    }
    // With the shared listing gone, this read and the next one each ask for themselves, which
    // takes the count from 1 to 3.
    EXPECT_EQ(profile_.keyNames("Devices").size(), 8u) << "a read outside a shared listing asks";
    EXPECT_EQ(profile_.read("windows", "device"), "Added,HPPCL,LPT3:");
    EXPECT_EQ(state_->listings, 3);
}

// The choice from a menu: the item's click is a shared listing within the click's, and the
// default that it wrote must show at once. Each is one event of the configuration.
TEST_F(SystemProfileTest, AWriteAndANestedSharedListingStartTheListingOver) {
    const printing::SharedListing click;
    EXPECT_EQ(profile_.keyNames("Devices").size(), 7u);
    // No default is an answer as well: it comes from the same listing and does not cause a second
    // one.
    EXPECT_EQ(profile_.read("windows", "device"), std::nullopt);
    EXPECT_EQ(state_->listings, 1);
    EXPECT_EQ(state_->events, 1);
    state_->destinations.push_back({"Added", "HPPCL,LPT3:"});
    {
        // The inner listing begins empty instead of taking over the outer one, so the printer
        // added above is found. That makes the second listing and the second event.
        const printing::SharedListing choice;
        EXPECT_EQ(profile_.read("Devices", "Added"), "HPPCL,LPT3:");
        EXPECT_EQ(state_->listings, 2);
        // The write looks the name up in the listing at hand and then drops it, since its default
        // is out of date. The next read therefore lists again, still within the same event.
        EXPECT_TRUE(profile_.write("windows", "device", "Added,HPPCL,LPT3:"));
        EXPECT_EQ(state_->listings, 2) << "the write takes the shared listing";
        EXPECT_EQ(profile_.read("windows", "device"), "Added,HPPCL,LPT3:");
        EXPECT_EQ(state_->listings, 3) << "the read after the write asks afresh";
        EXPECT_EQ(state_->events, 2);
    }
    // The outer listing also held 7 printers, so the size alone would not tell a kept list from a
    // fresh one; the fourth listing and third event do.
    state_->destinations.pop_back();
    EXPECT_EQ(profile_.keyNames("Devices").size(), 7u) << "the end of the inner shared listing";
    EXPECT_EQ(state_->listings, 4);
    EXPECT_EQ(state_->events, 3);
    EXPECT_TRUE(profile_.write("windows", "device", "Plotter,"));
    EXPECT_EQ(state_->events, 3) << "a write in the shared listing shares its event";
}

// The configuration is global to the process, so the test ends with none installed and leaves
// nothing behind for later tests.
TEST(SystemPrinters, AnInstalledConfigurationAnswersUntilUninstalled) {
    auto state = std::make_shared<FakePrinterState>();
    state->destinations = {{"Plotter", "HPGL,COM2:"}};
    printing::installSystemPrinters(std::make_unique<FakePrinters>(state));
    ASSERT_NE(printing::systemPrinters(), nullptr);
    EXPECT_EQ(printing::systemPrinters()->keyNames("Devices"), std::vector<std::string>{"Plotter"});

    printing::uninstallSystemPrinters();
    EXPECT_EQ(printing::systemPrinters(), nullptr);

    printing::installSystemPrinters(std::make_unique<FakePrinters>(state));
    // Choosing the file as source takes away the configuration installed just before, with the
    // same effect as uninstalling.
    printing::installSystemPrinters(printing::PrinterSource::File);
    EXPECT_EQ(printing::systemPrinters(), nullptr);
}

}  // namespace
