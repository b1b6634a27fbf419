/*
 * Checks how components own, name, find and free one another, using small subclasses that leave
 * traces. Probe logs its name into the shared list destroyed, which the Components fixture empties
 * before each of its tests, and Holder registers two typed fields so that binding by name can be
 * observed. The last test runs on VclTest instead, because it needs a window whose message frees
 * the component that owns it.
 */
#include "vcl/Component.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/VclTest.h"
#include "vcl/Exceptions.h"
#include "vcl/Messages.h"
#include "win16/Windows.h"

namespace vcl::test {
namespace {

std::vector<std::string> destroyed;

class Probe : public TComponent {
public:
    using TComponent::TComponent;
    // Name() still works here because the base part is destroyed after this body. For the same
    // reason an owner is logged before the components it frees.
    ~Probe() override { destroyed.push_back(Name()); }
};

// Not a Probe, so a field registered as Probe* must refuse it.
class Other : public TComponent {
public:
    using TComponent::TComponent;
};

class Holder : public TComponent {
public:
    Holder() : TComponent(nullptr) {
        RegisterField("First", First);
        RegisterField("Second", Second);
    }
    Probe* First = nullptr;
    Probe* Second = nullptr;
};

class Components : public ::testing::Test {
protected:
    void SetUp() override { destroyed.clear(); }
};

TEST_F(Components, OwnerFreesWhatItOwnsLastMadeFirst) {
    auto* owner = new Probe(nullptr);
    owner->SetName("owner");
    for (const char* name : {"a", "b", "c"}) {
        (new Probe(owner))->SetName(name);
    }
    // The new probe belongs to b and not to owner, so owner still counts three components.
    auto* inner = new Probe(owner->FindComponent("b"));
    inner->SetName("b.inner");
    EXPECT_EQ(owner->ComponentCount(), 3);
    EXPECT_EQ(owner->Components(0)->Name(), "a");

    delete owner;
    // The owner logs itself first, then frees from the last made to the first: c, then b, which
    // logs itself before freeing b.inner, then a.
    EXPECT_EQ(destroyed, (std::vector<std::string>{"owner", "c", "b", "b.inner", "a"}));
}

TEST_F(Components, NamedComponentBindsAndClearsItsOwnersField) {
    Holder holder;
    auto* first = new Probe(&holder);
    // Ownership alone binds nothing; the field is filled when the component takes the registered
    // name.
    EXPECT_EQ(holder.First, nullptr);
    first->SetName("First");
    EXPECT_EQ(holder.First, first);

    // Renaming moves the binding; freeing clears it.
    first->SetName("Second");
    EXPECT_EQ(holder.First, nullptr);
    EXPECT_EQ(holder.Second, first);
    delete first;
    EXPECT_EQ(holder.Second, nullptr);
    // Deleting an owned component also takes it off the owner's list, so holder does not free it a
    // second time at the end of the scope.
    EXPECT_EQ(holder.ComponentCount(), 0);
}

TEST_F(Components, LeavingTheOwnerClearsTheFieldButAnotherComponentsDoesNotTouchIt) {
    Holder holder;
    Holder elsewhere;
    auto* first = new Probe(&holder);
    first->SetName("First");
    auto* impostor = new Probe(&elsewhere);
    impostor->SetName("First");
    // The impostor has the right name but another owner, so its end must not clear the field in
    // holder.
    delete impostor;
    EXPECT_EQ(holder.First, first);

    // Inserting a component that already has an owner moves it: the old owner's field is cleared
    // and the new owner finds it by name.
    elsewhere.InsertComponent(first);
    EXPECT_EQ(holder.First, nullptr);
    EXPECT_EQ(elsewhere.FindComponent("first"), first);
    EXPECT_EQ(first->Owner(), &elsewhere);
}

TEST_F(Components, NamesAreUniqueAndFieldsKeepTheirClass) {
    Holder holder;
    (new Probe(&holder))->SetName("NI0");
    auto* second = new Probe(&holder);
    // Names are compared without regard to case, so ni0 collides with NI0, and the refused
    // component stays unnamed.
    EXPECT_THROW(second->SetName("ni0"), EComponentError);
    EXPECT_EQ(second->Name(), "");

    auto* other = new Other(&holder);
    EXPECT_THROW(other->SetName("First"), EComponentError);
    EXPECT_EQ(other->Name(), "");
    EXPECT_EQ(holder.First, nullptr);
}

TEST_F(Components, AnOwnerFindsEachComponentByItsPresentNameOnly) {
    Holder holder;
    Holder elsewhere;
    auto* probe = new Probe(&holder);
    probe->SetName("Alpha");
    probe->SetName("Beta");
    // Renaming gives up the old name at once, which is why another probe can take alpha just
    // below.
    EXPECT_EQ(holder.FindComponent("ALPHA"), nullptr);
    EXPECT_EQ(holder.FindComponent("bEtA"), probe);
    (new Probe(&holder))->SetName("alpha");

    // A refused name leaves the present one in place.
    auto* other = new Other(&holder);
    other->SetName("Gamma");
    EXPECT_THROW(other->SetName("Second"), EComponentError);
    EXPECT_EQ(holder.FindComponent("second"), nullptr);
    EXPECT_EQ(holder.FindComponent("gamma"), other);
    other->SetName("");
    EXPECT_EQ(holder.FindComponent("Gamma"), nullptr);

    elsewhere.InsertComponent(probe);
    EXPECT_EQ(holder.FindComponent("Beta"), nullptr);
    EXPECT_EQ(elsewhere.FindComponent("BETA"), probe);
    // Works only if moving the probe away also released its name in holder.
    EXPECT_NO_THROW((new Probe(&holder))->SetName("Beta"));
}

TEST_F(Components, NamesDifferingOutsideAToZAreDifferentNames) {
    Holder holder;
    auto* upper = new Probe(&holder);
    // Bytes C9 and E9 lie 0x20 apart, just as P and p do, so folding case by that distance over
    // all bytes would make these two names collide.
    upper->SetName("Plotter \xC9");
    auto* lower = new Probe(&holder);
    EXPECT_NO_THROW(lower->SetName("plotter \xE9"));
    EXPECT_EQ(holder.FindComponent("PLOTTER \xC9"), upper);
    EXPECT_EQ(holder.FindComponent("PLOTTER \xE9"), lower);
    EXPECT_EQ(holder.FindComponent("plotter e"), nullptr);
}

TEST_F(Components, FreeingOneComponentKeepsTheOthersInOrder) {
    Holder holder;
    std::vector<Probe*> probes;
    for (const char* name : {"a", "b", "c", "d"}) {
        probes.push_back(new Probe(&holder));
        probes.back()->SetName(name);
    }
    // Removes one from the middle and the last one, so c moves from index 2 to 1 while a stays at
    // 0.
    delete probes[1];
    delete probes[3];
    ASSERT_EQ(holder.ComponentCount(), 2);
    EXPECT_EQ(holder.Components(0), probes[0]);
    EXPECT_EQ(holder.Components(1), probes[2]);
    EXPECT_EQ(holder.FindComponent("b"), nullptr);
    EXPECT_EQ(holder.FindComponent("c"), probes[2]);
}

TEST_F(Components, ReferenceReadsNullOnceTheComponentIsGone) {
    auto* component = new Probe(nullptr);
    const TComponentRef<Probe> reference(component);
    EXPECT_EQ(reference.get(), component);
    delete component;
    EXPECT_EQ(reference.get(), nullptr);
}

// A component that frees itself from inside a message to its own hidden window, as the tray
// icon does when the session ends.
class SelfFreeing : public TComponent {
public:
    explicit SelfFreeing(TComponent* owner) : TComponent(owner) {
        window = AllocateHWnd([this](TMessage& message) { WndProc(message); });
    }
    ~SelfFreeing() override { DeallocateHWnd(window); }
    win16::HWND window = 0;

private:
    void WndProc(TMessage& message) {
        if (message.Msg == win16::WM_QUERYENDSESSION) {
            // The result goes into the caller's message first. The delete comes last because no
            // member may be touched after it, and it also deallocates the window whose message is
            // being handled.
            message.Result = 1;
            delete this;
        }
    }
};

class SelfDestruction : public testsupport::VclTest {};

TEST_F(SelfDestruction, ComponentFreedInsideItsOwnMessageLeavesOwnerAndField) {
    class Owner : public TComponent {
    public:
        Owner() : TComponent(nullptr) { RegisterField("TrayIcon1", TrayIcon1); }
        SelfFreeing* TrayIcon1 = nullptr;
    } owner;
    auto* component = new SelfFreeing(&owner);
    component->SetName("TrayIcon1");
    // Copied now because the component no longer exists once the message returns.
    const win16::HWND window = component->window;

    EXPECT_EQ(win16::SendMessage(window, win16::WM_QUERYENDSESSION, 0, 0), 1);
    EXPECT_EQ(owner.TrayIcon1, nullptr);
    EXPECT_EQ(owner.ComponentCount(), 0);
    EXPECT_FALSE(win16::IsWindow(window));
}

}  // namespace
}  // namespace vcl::test
