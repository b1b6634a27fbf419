/*
 * Checks that a design text becomes live components with properties, fields and events, and that a
 * mistake in it is reported with its line. TMainForm is the root that DesignReader::Read fills in
 * place; it registers the fields and publishes the methods a design may name. TRecorder notes its
 * creation, its properties and its Loaded call in the shared list steps, so the order of reading
 * can be compared as a whole. The fixture clears that list and registers TRecorder under its class
 * name before each test, since a design names classes only by text.
 */
#include "vcl/Design.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/VclTest.h"
#include "vcl/Dialogs.h"
#include "vcl/Menus.h"
#include "vcl/Timer.h"

namespace vcl::test {
namespace {

std::vector<std::string> steps;

// Publishes three properties and notes each as it is applied, as a tray icon does.
class TRecorder : public TComponent {
public:
    explicit TRecorder(TComponent* owner) : TComponent(owner) { steps.push_back("create"); }
    std::string_view ClassName() const override { return "TRecorder"; }
    // The name is part of the note, which shows that it is set by the time Loaded runs.
    void Loaded() override { steps.push_back("loaded " + Name()); }
    TMouseEvent OnClick;

protected:
    // Returns true for the names handled here and leaves the others to the base class, so the
    // properties it knows stay available in a design.
    bool ReadProperty(std::string_view name, const DesignValue& value,
                      DesignReader& reader) override {
        if (name == "Enabled") {
            steps.push_back(std::string("Enabled ") + (value.AsBoolean() ? "True" : "False"));
        } else if (name == "Icon" || name == "Tip") {
            steps.push_back(std::string(name) + " " + value.AsString());
        } else if (name == "OnClick") {
            // Looks the name up among the root's published methods and yields a handler of this
            // event's type. An unknown name or one with another signature raises an error.
            OnClick = reader.Method<TMouseEvent>(value);
            steps.push_back("OnClick");
        } else {
            return TComponent::ReadProperty(name, value, reader);
        }
        return true;
    }
};

class TMainForm : public TComponent {
public:
    TMainForm() : TComponent(nullptr) {
        RegisterField("TrayIcon1", TrayIcon1);
        RegisterField("Timer1", Timer1);
        RegisterField("PopupMenu", PopupMenu);
        RegisterField("Close1", Close1);
        RegisterField("SelectDialog", SelectDialog);
        PublishMethod("TrayIcon1Click", &TMainForm::TrayIcon1Click);
        PublishMethod("Close1Click", &TMainForm::Close1Click);
        // The published name need not match the member: a design that says Timer1Timer gets
        // Close1Click.
        PublishMethod("Timer1Timer", &TMainForm::Close1Click);
    }
    // Compared with the class on the design's first object line; the first case of the mistakes
    // test shows the message when the two differ.
    std::string_view ClassName() const override { return "TMainForm"; }
    void Loaded() override { steps.push_back("loaded root"); }

    TRecorder* TrayIcon1 = nullptr;
    TTimer* Timer1 = nullptr;
    TPopupMenu* PopupMenu = nullptr;
    TMenuItem* Close1 = nullptr;
    TOpenDialog* SelectDialog = nullptr;
    std::vector<std::string> handled;

    // Takes more parameters than the timer event passes, which is what makes OnTimer =
    // TrayIcon1Click a mistake below.
    void TrayIcon1Click(TObject*, TMouseButton button, TShiftState, std::int16_t x,
                        std::int16_t y) {
        handled.push_back("TrayIcon1Click " + std::to_string(static_cast<int>(button)) + " " +
                          std::to_string(x) + "," + std::to_string(y));
    }
    void Close1Click(TObject*) { handled.push_back("Close1Click"); }
};

class Designs : public testsupport::VclTest {
protected:
    void SetUp() override {
        VclTest::SetUp();
        steps.clear();
        RegisterClass("TRecorder", [](TComponent* owner) { return new TRecorder(owner); });
    }

    // Reads the design into a fresh form, so no case sees components left by an earlier one. The
    // text returned on success matches no expected message, so a design accepted by mistake fails
    // the comparison.
    static std::string failure(const std::string& design) {
        TMainForm form;
        try {
            DesignReader::Read(form, design);
        } catch (const EDesignError& error) {
            return error.Message();
        }
        return "no error";
    }
};

TEST_F(Designs, PropertiesAreAppliedInTheOrderListedAndFieldsAndEventsBound) {
    TMainForm form;
    DesignReader::Read(form, R"(object Form1: TMainForm
  Tag = 7
  object TrayIcon1: TRecorder
    Enabled = True
    Icon = 'MAINICON'
    Tip = 'Change printer'
    OnClick = TrayIcon1Click
  end
  object Timer1: TTimer
    Enabled = False
    Interval = 3000
    OnTimer = Timer1Timer
  end
  object PopupMenu: TPopupMenu
    Alignment = paRight
    AutoPopup = False
    object Close1: TMenuItem
      Caption = 'Close'
      OnClick = Close1Click
    end
    object N1: TMenuItem
      Caption = '-'
    end
  end
  object SelectDialog: TOpenDialog
    Filter = 'HPGL files|*.hgl|Print files|*.prn'
    Options = [ofAllowMultiSelect]
    Title = 'It''s '#83'elect'
  end
end
)");
    // Properties arrive in the order listed, Loaded follows the component's last property, and the
    // root's own Loaded comes after those of its components. The menu, timer and dialog leave no
    // steps.
    EXPECT_EQ(steps, (std::vector<std::string>{"create", "Enabled True", "Icon MAINICON",
                                               "Tip Change printer", "OnClick", "loaded TrayIcon1",
                                               "loaded root"}));
    EXPECT_EQ(form.Name(), "Form1");
    EXPECT_EQ(form.Tag(), 7);
    // Asserted because the next line goes through the pointer; a plain expectation would carry on
    // into a null dereference.
    ASSERT_NE(form.TrayIcon1, nullptr);
    // The handler logs the button as its number, so mbRight appears as 1 in front of the
    // coordinates.
    form.TrayIcon1->OnClick(form.TrayIcon1, TMouseButton::mbRight, {}, 1000, 740);
    EXPECT_EQ(form.handled, (std::vector<std::string>{"TrayIcon1Click 1 1000,740"}));

    ASSERT_NE(form.Timer1, nullptr);
    EXPECT_FALSE(form.Timer1->Enabled());
    EXPECT_EQ(form.Timer1->Interval(), 3000);
    ASSERT_NE(form.PopupMenu, nullptr);
    EXPECT_EQ(form.PopupMenu->Alignment(), TPopupAlignment::paRight);
    EXPECT_FALSE(form.PopupMenu->AutoPopup());
    ASSERT_EQ(form.PopupMenu->Items()->Count(), 2);
    EXPECT_EQ(form.PopupMenu->Items()->Items(0), form.Close1);
    // Nesting puts the item into the menu, but the root owns it. That is also why the root's field
    // Close1 is the one that gets bound.
    EXPECT_EQ(form.Close1->Owner(), &form);
    // A caption of a single dash makes the item a separator.
    EXPECT_TRUE(form.PopupMenu->Items()->Items(1)->IsLine());
    form.Close1->Click();
    EXPECT_EQ(form.handled.back(), "Close1Click");
    EXPECT_TRUE(form.SelectDialog->Options().contains(TOpenOption::ofAllowMultiSelect));
    // Inside a text a doubled quote stands for one quote, and #83 is the character with code 83,
    // S, so the pieces join to It's Select.
    EXPECT_EQ(form.SelectDialog->Title(), "It's Select");
}

TEST_F(Designs, MistakesAreErrorsNamingTheLine) {
    struct Case {
        std::string design;
        std::string message;
    };
    const Case cases[] = {
        {"object Form1: TOtherForm\nend\n",
         "Design line 1: the design is of class TOtherForm, not TMainForm"},
        {"object Form1: TMainForm\n  object X: TNoSuchClass\n  end\nend\n",
         "Design line 2: unknown class TNoSuchClass"},
        {"object Form1: TMainForm\n  object Timer1: TTimer\n\n    Speed = 3\n  end\nend\n",
         "Design line 4: unknown property Speed of TTimer"},
        {"object Form1: TMainForm\n  object Timer1: TTimer\n    OnTimer = Missing\n  end\nend\n",
         "Design line 3: unknown method Missing"},
        {"object Form1: TMainForm\n  object Timer1: TTimer\n    OnTimer = TrayIcon1Click\n"
         "  end\nend\n",
         "Design line 3: method TrayIcon1Click does not fit the event"},
        {"object Form1: TMainForm\n  object Timer1: TTimer\n    Enabled = Yes\n  end\nend\n",
         "Design line 3: unknown value Yes"},
        {"object Form1: TMainForm\n  object Timer1: TTimer\n    Interval = 'x\n  end\nend\n",
         "Design line 3: a text is not closed"},
        {"object Form1: TMainForm\n  object Timer1: TTimer\n    Interval = 70000\n  end\nend\n",
         "Design line 3: interval out of range"},
        {"object Form1: TMainForm\n  object Timer1: TTimer\n    Interval = 5 6\n  end\nend\n",
         "Design line 3: unexpected text after the value"},
        {"object Form1: TMainForm\n  object Timer1: TPopupMenu\n  end\nend\n",
         "Design line 2: Field Timer1 cannot hold a TPopupMenu"},
        {"object Form1: TMainForm\n  object A: TTimer\n  end\n  object a: TTimer\n  end\nend\n",
         "Design line 4: A component named a already exists"},
        {"object Form1: TMainForm\n  object T: TTimer\n    object M: TMenuItem\n    end\n"
         "  end\nend\n",
         "Design line 3: a TTimer cannot hold a TMenuItem"},
        {"object Form1: TMainForm\n  object T: TTimer\n  end\n",
         "Design line 4: the design ends "
         "before its last end"},
        {"object Form1: TMainForm\nend\nend\n", "Design line 3: text after the last end"},
        {"Tag = 1\n", "Design line 1: a design starts with an object line"},
        {"object Form1: TMainForm\n  Tag\nend\n",
         "Design line 2: a property line needs \"Name = value\""},
    };
    for (const Case& c : cases) {
        // Prints the design along with a failure, since all cases share the one comparison below.
        SCOPED_TRACE(c.design);
        EXPECT_EQ(failure(c.design), c.message);
    }
}

}  // namespace
}  // namespace vcl::test
