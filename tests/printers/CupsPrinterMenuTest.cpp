/*
 * Compares the printer menu with what the lpstat command reports from a real CUPS scheduler. The
 * fixture builds a popup menu with fixed items around the place for the printers, and the tests
 * build the printer items, read their captions and check marks, and choose one. Without the
 * variable that announces a private scheduler the tests are skipped, since choosing a printer
 * changes the user's default.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "printers/PrinterItems.h"
#include "printing/SystemPrinters.h"
#include "testsupport/ProgramTest.h"
#include "vcl/Menus.h"

namespace {

using testsupport::ProgramTest;

std::string Run(const std::string& command) {
    // Error output is merged in, so a failing command gives text without the expected phrases. If
    // the pipe cannot be opened, the result is empty.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen((command + " 2>&1").c_str(), "r"), ::pclose);
    std::string output;
    char buffer[512];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe.get()) != nullptr) {
        output += buffer;
    }
    return output;
}

std::vector<std::string> LpstatPrinters() {
    std::vector<std::string> names;
    const std::string output = Run("lpstat -p");
    std::size_t at = 0;
    while ((at = output.find("printer ", at)) != std::string::npos) {
        // "printer " is 8 characters long, and the name runs to the next space: "printer Office is
        // idle" gives "Office". With no space left, end is npos, the rest is taken and the next
        // search ends the loop.
        const std::size_t start = at + 8;
        const std::size_t end = output.find(' ', start);
        names.push_back(output.substr(start, end - start));
        at = end;
    }
    return names;
}

std::string LpstatDefault() {
    const std::string output = Run("lpstat -d");
    const std::string prefix = "system default destination: ";
    const std::size_t at = output.find(prefix);
    // lpstat prints no such line when there is no default, and callers take the empty string to
    // mean that.
    if (at == std::string::npos) {
        return "";
    }
    const std::size_t start = at + prefix.size();
    return output.substr(start, output.find('\n', start) - start);
}

// libcups takes the user's home folder once per process, so every test of the suite shares
// one private home.
class CupsPrinterMenuTest : public ProgramTest {
protected:
    static void SetUpTestSuite() { home_ = new testsupport::TempFolder; }
    static void TearDownTestSuite() {
        delete home_;
        home_ = nullptr;
    }

    void SetUp() override {
        if (std::getenv("VANTREL_TEST_CUPS") == nullptr) {
            // The skip leaves SetUp at once, but TearDown still runs, with menu_ still null.
            GTEST_SKIP() << "no private CUPS scheduler: VANTREL_TEST_CUPS is not set";
        }
        ProgramTest::SetUp();
        environment_.set("HOME", home_->path().string());
        // Both variables can name a default printer for CUPS and would override the one under
        // test.
        environment_.unset("LPDEST");
        environment_.unset("PRINTER");
        startDesktop("");
        printing::installSystemPrinters(printing::PrinterSource::Cups);
        menu_ = std::make_unique<vcl::TPopupMenu>(nullptr);
        // Seven items stand before the printers and one after them. With two printers added the
        // menu has 10 items, and the printers are at 7 and 8, which is why the loops start at 7
        // and stop before the last.
        for (int i = 0; i < 8; ++i) {
            menu_->Items()->Add(new vcl::TMenuItem(menu_.get()));
        }
    }
    void TearDown() override {
        menu_.reset();
        ProgramTest::TearDown();
    }

    std::vector<std::string> printerCaptions() const {
        std::vector<std::string> captions;
        for (int i = 7; i < menu_->Items()->Count() - 1; ++i) {
            captions.push_back(menu_->Items()->Items(i)->Caption());
        }
        return captions;
    }

    static testsupport::TempFolder* home_;
    std::unique_ptr<vcl::TPopupMenu> menu_;
    bool menuBuilt_ = false;
};

testsupport::TempFolder* CupsPrinterMenuTest::home_ = nullptr;

TEST_F(CupsPrinterMenuTest, ListsWhatLpstatListsAndChecksItsDefault) {
    printers::BuildPrinterItems(*menu_, {}, menuBuilt_);
    std::vector<std::string> listed = printerCaptions();
    std::vector<std::string> expected = LpstatPrinters();
    ASSERT_GE(expected.size(), 2u) << "the scheduler has too few printers for this test";
    // Both lists are sorted because only their contents have to agree, not their order.
    std::sort(listed.begin(), listed.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);

    // Collecting every checked item also catches a second check mark, or one shown when there is
    // no default.
    std::vector<std::string> checked;
    for (int i = 7; i < menu_->Items()->Count() - 1; ++i) {
        if (menu_->Items()->Items(i)->Checked()) {
            checked.push_back(menu_->Items()->Items(i)->Caption());
        }
    }
    const std::string current = LpstatDefault();
    EXPECT_EQ(checked,
              current.empty() ? std::vector<std::string>{} : std::vector<std::string>{current});
}

TEST_F(CupsPrinterMenuTest, ChoosingAPrinterMakesItTheDefaultThatLpstatNames) {
    printers::BuildPrinterItems(*menu_, {}, menuBuilt_);
    const std::vector<std::string> captions = printerCaptions();
    ASSERT_GE(captions.size(), 2u);
    const std::string before = LpstatDefault();
    // Picks a printer that is not the default yet, otherwise the click would change nothing to
    // see. This needs the two printers asserted above.
    const int pick = captions[0] == before ? 1 : 0;
    printers::PrinterItemClick(menu_->Items()->Items(7 + pick), *menu_, menuBuilt_);
    EXPECT_EQ(LpstatDefault(), captions[static_cast<std::size_t>(pick)]);
    EXPECT_FALSE(menuBuilt_);

    // The click has left menuBuilt_ false, and building again from there must move the check mark
    // to the new default.
    printers::BuildPrinterItems(*menu_, {}, menuBuilt_);
    EXPECT_TRUE(menu_->Items()->Items(7 + pick)->Checked());
}

}  // namespace
