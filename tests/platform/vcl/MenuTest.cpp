/*
 * Checks popup menus on a test desktop that records each menu shown and takes the user's choice
 * from a queue of functions. Such a function runs while the menu is open, so it can inspect or
 * change the items before it returns an index, or nullopt when nothing is chosen. The fixture
 * builds four items whose handlers note their captions, and the tests follow the way from Popup to
 * the chosen handler. Others edit the item list, or free items and menus while they are in use.
 */
#include "vcl/Menus.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "printing/SystemPrinters.h"
#include "testsupport/FakePrinters.h"
#include "testsupport/VclTest.h"
#include "vcl/Exceptions.h"

namespace vcl::test {
namespace {

class Menus : public testsupport::VclTest {
protected:
    void SetUp() override {
        VclTest::SetUp();
        owner_ = new TComponent(nullptr);
        menu = new TPopupMenu(owner_);
        menu->SetAlignment(TPopupAlignment::paRight);
        for (const char* caption : {"Close", "-", "About", ""}) {
            // These items belong to owner_ and not to the menu, so the menu's ComponentCount in
            // the tests counts only the items a test creates with the menu as owner.
            auto* item = new TMenuItem(owner_);
            item->SetCaption(caption);
            item->OnClick = [this, caption](TObject*) { clicked.push_back(caption); };
            menu->Items()->Add(item);
        }
    }
    void TearDown() override {
        delete owner_;
        VclTest::TearDown();
    }
    void answer(std::optional<std::size_t> index) {
        // The index is captured by value because the function runs later, inside Popup, when the
        // parameter is gone.
        screen().menuAnswers.push_back([index] { return index; });
    }

    TPopupMenu* menu = nullptr;
    std::vector<std::string> clicked;

private:
    TComponent* owner_ = nullptr;
};

TEST_F(Menus, PopupShowsTheItemsAndRunsTheChosenOneAfterClosing) {
    menu->Items()->Items(2)->SetChecked(true);
    screen().menuAnswers.push_back([this] {
        // The handler must not have run yet: the choice is only being made here.
        EXPECT_TRUE(clicked.empty());
        return std::optional<std::size_t>(2);
    });
    menu->Popup(1000, 740);

    ASSERT_EQ(screen().menus.size(), 1u);
    const testsupport::ShownMenu& shown = screen().menus[0];
    EXPECT_EQ(shown.at, (desktop::Point{1000, 740}));
    EXPECT_EQ(shown.alignment, desktop::MenuAlignment::Right);
    ASSERT_EQ(shown.entries.size(), 4u);
    EXPECT_EQ(shown.entries[0].caption, "Close");
    EXPECT_TRUE(shown.entries[1].separator);
    EXPECT_TRUE(shown.entries[2].checked);
    EXPECT_EQ(shown.entries[3].caption, "");
    EXPECT_EQ(clicked, (std::vector<std::string>{"About"}));

    // Neither closing the menu without a choice nor choosing the separator at index 1 runs a
    // handler, although SetUp gave the separator one.
    answer(std::nullopt);
    answer(1);
    menu->Popup(0, 0);
    menu->Popup(0, 0);
    EXPECT_EQ(clicked.size(), 1u);
}

// The chosen item's handler is an event, so its reads of the printers ask the system once.
TEST_F(Menus, TheChosenItemsReadsOfThePrintersShareOneListing) {
    // The state is shared, so the test can still count the listings after the fake itself has been
    // handed over.
    auto printers = std::make_shared<testsupport::FakePrinterState>();
    printers->destinations = {{"Laser", "HPPCL,LPT1:"}};
    printers->defaultName = "Laser";
    printing::installSystemPrinters(std::make_unique<testsupport::FakePrinters>(printers));
    menu->Items()->Items(2)->OnClick = [](TObject*) {
        printing::SystemProfile* profile = printing::systemPrinters();
        EXPECT_EQ(profile->read("windows", "device"), "Laser,HPPCL,LPT1:");
        EXPECT_EQ(profile->keyNames("Devices"), std::vector<std::string>{"Laser"});
    };
    answer(2);
    menu->Popup(1000, 740);
    EXPECT_EQ(printers->listings, 1);
    printing::uninstallSystemPrinters();
}

TEST_F(Menus, ItemsAreInsertedAndTakenOutByIndex) {
    TMenuItem* root = menu->Items();
    std::vector<TMenuItem*> printers;
    // The printers go in before the item with the empty caption, which moves from index 3 to index
    // 6.
    for (int i = 0; i < 3; ++i) {
        auto* item = new TMenuItem(menu);
        item->SetName("NI" + std::to_string(i));
        item->SetCaption("Printer " + std::to_string(i));
        root->Insert(3 + i, item);
        printers.push_back(item);
    }
    EXPECT_EQ(root->Count(), 7);
    EXPECT_EQ((*root)[3], printers[0]);
    for (int i = 0; i < root->Count(); ++i) {
        EXPECT_EQ(root->IndexOf(root->Items(i)), i);
    }
    EXPECT_EQ(root->Items(6)->Caption(), "");
    EXPECT_EQ(menu->ComponentCount(), 3);
    // An item that already has a parent is refused, and so is index 9 in a list of seven. The
    // refused new item still belongs to the menu, which is why one component is left after all
    // printers are freed.
    EXPECT_THROW(root->Insert(3, printers[0]), EMenuError);
    EXPECT_THROW(root->Insert(9, new TMenuItem(menu)), EMenuError);

    delete printers[1];
    EXPECT_EQ(root->Items(4), printers[2]);
    // Runs from the back, so a deletion does not shift the indexes still to come. With six items
    // left it frees 4 and 3 and spares the last one.
    for (int i = root->Count() - 2; i >= 3; --i) {
        delete root->Items(i);
    }
    ASSERT_EQ(root->Count(), 4);
    EXPECT_EQ(root->Items(3)->Caption(), "");
    EXPECT_EQ(menu->ComponentCount(), 1);

    TMenuItem* about = root->Items(2);
    // Delete and Remove only take the item out of the list. It stays alive and can be added again,
    // and here the test frees it itself.
    root->Delete(2);
    EXPECT_EQ(about->Parent(), nullptr);
    root->Add(about);
    root->Remove(about);
    EXPECT_EQ(root->IndexOf(about), -1);
    delete about;
}

TEST_F(Menus, ChosenItemMayFreeItselfAndItsSiblings) {
    TMenuItem* root = menu->Items();
    for (int i = 0; i < 3; ++i) {
        auto* item = new TMenuItem(menu);
        item->SetCaption("Printer " + std::to_string(i));
        // The caption is noted first because the loop frees the sender too. With eight items it
        // frees 6, 5 and 4; the chosen item is 5, so the handler still uses its captured root
        // after its own item is gone, and whoever calls it has to keep it alive until it returns.
        item->OnClick = [this, root](TObject* sender) {
            clicked.push_back(static_cast<TMenuItem*>(sender)->Caption());
            for (int n = root->Count() - 2; n >= 4; --n) {
                delete root->Items(n);
            }
        };
        root->Insert(4 + i, item);
    }
    root->Items(3)->SetCaption("Quit");
    root->Add(new TMenuItem(menu));
    answer(5);
    menu->Popup(10, 10);
    EXPECT_EQ(clicked, (std::vector<std::string>{"Printer 1"}));
    EXPECT_EQ(root->Count(), 5);
}

TEST_F(Menus, ItemGoneWhileTheMenuWasOpenIsNotClicked) {
    screen().menuAnswers.push_back([this] {
        // After this the separator stands at index 0. The empty list of clicks shows that neither
        // the freed item nor the one that moved up was run.
        delete menu->Items()->Items(0);
        return std::optional<std::size_t>(0);
    });
    menu->Popup(0, 0);
    EXPECT_TRUE(clicked.empty());
}

TEST_F(Menus, ErrorInTheChosenItemIsShownAndPopupReturns) {
    menu->Items()->Items(0)->OnClick = [](TObject*) {
        throw EIniFileException("Unable to write to win.ini");
    };
    answer(0);
    // The error stops inside Popup and becomes one message box, with a full stop added to its
    // text.
    EXPECT_NO_THROW(menu->Popup(0, 0));
    ASSERT_EQ(screen().boxes.size(), 1u);
    EXPECT_EQ(screen().boxes[0].text, "Unable to write to win.ini.");
}

TEST_F(Menus, FreeingAMenuFreesItsItems) {
    auto* owner = new TComponent(nullptr);
    auto* popup = new TPopupMenu(owner);
    auto* item = new TMenuItem(popup);
    popup->Items()->Add(item);
    // The reference turns null when its component is freed, so the test can ask without touching
    // freed memory.
    const TComponentRef<TMenuItem> reference(item);
    delete owner;
    EXPECT_EQ(reference.get(), nullptr);
}

}  // namespace
}  // namespace vcl::test
