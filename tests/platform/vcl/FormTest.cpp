/*
 * Checks forms from their design text to the window on the fake desktop, and the way back from
 * clicks, moves and close requests to handlers and properties. Forms are mostly made through
 * Application, which owns them and takes the first one as the main form, so the order of creation
 * decides whether a close ends the program. The window appears on the fake screen only with Show;
 * after that, tests act on it through screen() and compare what the form reports. TAboutForm logs
 * its handler calls in handled.
 */
#include "vcl/Forms.h"

#include <gtest/gtest.h>

#include <string>

#include "testsupport/VclTest.h"
#include "vcl/Application.h"
#include "vcl/Design.h"
#include "win16/Resources.h"
#include "win16/Windows.h"

namespace vcl::test {
namespace {

// Label1 sits inside Panel1, the other controls directly on the form. The form, Panel1 and Label1
// share the handler Panel1Click, so a click can be traced only by its sender.
constexpr const char* kAboutDesign = R"(object About1: TAboutForm
  BorderStyle = bsNone
  Caption = 'About1'
  ClientHeight = 199
  ClientWidth = 378
  Position = poScreenCenter
  Font.Name = 'System'
  Font.Height = -13
  OnClick = Panel1Click
  OnClose = FormClose
  object Panel1: TPanel
    Left = 0
    Top = 0
    Width = 378
    Height = 199
    BorderStyle = bsSingle
    BorderWidth = 3
    Color = clWhite
    OnClick = Panel1Click
    object Label1: TLabel
      Left = 112
      Top = 8
      Width = 187
      Height = 16
      Caption = 'Vantrel + HPGL fixer'
      OnClick = Panel1Click
    end
  end
  object Label2: TLabel
    Left = 80
    Top = 56
    Width = 4
    Height = 16
    AutoSize = True
  end
  object Edit1: TEdit
    Left = 216
    Top = 32
    Width = 145
    Height = 24
    TabOrder = 2
  end
  object SelectBtn: TButton
    Left = 32
    Top = 96
    Width = 145
    Height = 33
    Caption = 'Select Files'
    TabOrder = 0
    OnClick = SelectBtnClick
  end
end
)";

class TAboutForm : public TForm {
public:
    // The design names these fields and methods, so they are registered before it is handed over.
    // SelectBtn has no field here; the tests reach it by name through the window.
    explicit TAboutForm(TComponent* owner) : TForm(owner) {
        RegisterField("Panel1", Panel1);
        RegisterField("Label1", Label1);
        RegisterField("Label2", Label2);
        RegisterField("Edit1", Edit1);
        PublishMethod("Panel1Click", &TAboutForm::Panel1Click);
        PublishMethod("SelectBtnClick", &TAboutForm::SelectBtnClick);
        PublishMethod("FormClose", &TAboutForm::FormClose);
        SetDesign(kAboutDesign);
    }
    std::string_view ClassName() const override { return "TAboutForm"; }

    TPanel* Panel1 = nullptr;
    TLabel* Label1 = nullptr;
    TLabel* Label2 = nullptr;
    TEdit* Edit1 = nullptr;
    std::vector<std::string> handled;
    // Lets a test choose what FormClose answers.
    TCloseAction closeAction = TCloseAction::caHide;

    void Panel1Click(TObject* Sender) {
        // The cast relies on the sender being a component, which holds for the form and the
        // controls that use this handler.
        handled.push_back("Panel1Click " + std::string(static_cast<TComponent*>(Sender)->Name()));
        Hide();
    }
    void SelectBtnClick(TObject*) { handled.push_back("SelectBtnClick"); }
    // Action is passed by reference, and the value left in it decides what becomes of the form.
    void FormClose(TObject*, TCloseAction& Action) {
        handled.push_back("FormClose");
        Action = closeAction;
    }
};

class Forms : public testsupport::VclTest {
protected:
    // CreateForm takes the class from the pointer's type and stores the new form in it;
    // Application remains the owner, so tests do not delete it.
    TAboutForm* make() {
        TAboutForm* form = nullptr;
        Application.CreateForm(form);
        return form;
    }
};

TEST_F(Forms, DesignMakesTheWindowWithItsControlsInWindowCoordinates) {
    TAboutForm* form = make();
    ASSERT_NE(form->Panel1, nullptr);
    EXPECT_EQ(form->Label1->Parent(), form->Panel1);
    // Reading the design makes the controls but no window on the screen yet.
    EXPECT_TRUE(screen().windows.empty());

    form->Show();
    testsupport::FakeWindow* window = screen().window("About1");
    ASSERT_NE(window, nullptr);
    const desktop::WindowSpec& spec = window->spec();
    EXPECT_EQ(spec.frame, desktop::WindowFrame::Borderless);
    EXPECT_EQ(spec.placement, desktop::WindowPlacement::ScreenCentre);
    EXPECT_EQ(spec.size, (desktop::Size{378, 199}));
    EXPECT_EQ(spec.font, "System");
    // The design's negative height of -13 reaches the desktop as a plain 13.
    EXPECT_EQ(spec.fontHeight, 13);
    // Controls are listed in design order, with a child straight after its parent: Panel1, Label1,
    // Label2, Edit1, SelectBtn.
    ASSERT_EQ(spec.controls.size(), 5u);
    EXPECT_EQ(spec.controls[0].name, "Panel1");
    EXPECT_EQ(spec.controls[0].kind, desktop::ControlKind::Panel);
    EXPECT_EQ(spec.controls[0].background, 0xFFFFFFFFu);
    EXPECT_EQ(spec.controls[0].border, desktop::Border::Single);
    EXPECT_EQ(spec.controls[0].borderWidth, 3);
    EXPECT_EQ(spec.controls[1].name, "Label1");
    // Panel1 lies at 0,0, so Label1 has the same numbers relative to the panel and to the window.
    EXPECT_EQ(spec.controls[1].bounds, (desktop::Rect{112, 8, 187, 16}));
    EXPECT_EQ(spec.controls[1].text, "Vantrel + HPGL fixer");
    EXPECT_TRUE(spec.controls[2].autoSize);
    EXPECT_EQ(spec.controls[3].kind, desktop::ControlKind::Edit);
    EXPECT_EQ(spec.controls[3].tabOrder, 2);
    EXPECT_EQ(spec.controls[4].kind, desktop::ControlKind::Button);
    EXPECT_EQ(spec.controls[4].text, "Select Files");
    // Centred on the fake screen's width of 1024, which gives 323.
    EXPECT_EQ(form->Left(), (1024 - 378) / 2);
}

TEST_F(Forms, ClicksReachTheirHandlersAndTextsFollowTheControls) {
    TAboutForm* form = make();
    form->Show();
    testsupport::FakeWindow* window = screen().window("About1");
    window->click("SelectBtn");
    // This click also hides the form, because the shared handler calls Hide, so the form has to be
    // shown again before the next click.
    window->click("Label1");
    EXPECT_FALSE(form->Visible());
    form->Show();
    window->clickWindow();
    EXPECT_EQ(form->handled, (std::vector<std::string>{"SelectBtnClick", "Panel1Click Label1",
                                                       "Panel1Click About1"}));

    form->Edit1->SetText("board.hgl");
    form->Label2->SetCaption("DONE!");
    EXPECT_EQ(window->controlText(window->controlIndex("Edit1")), "board.hgl");
    // The label sizes itself to its text: five characters give 40, 8 for each on the fake desktop.
    // An empty caption gives 4 and not 0.
    EXPECT_EQ(form->Label2->Width(), 40);
    form->Label2->SetCaption("");
    EXPECT_EQ(form->Label2->Width(), 4);
}

TEST_F(Forms, CloseRunsOnCloseAndFollowsItsAction) {
    // Created first so that it is the main form; otherwise hiding the other form through a close
    // would end the application.
    TForm* mainForm = nullptr;
    Application.CreateForm(mainForm);
    TAboutForm* form = make();
    form->Show();

    form->closeAction = TCloseAction::caNone;
    screen().window("About1")->pressCloseBox();
    EXPECT_TRUE(form->Visible());

    form->closeAction = TCloseAction::caHide;
    // A WM_CLOSE message takes the same path through OnClose as the close box and Close(), which
    // together make the three logged calls.
    win16::SendMessage(form->Handle(), win16::WM_CLOSE, 0, 0);
    EXPECT_FALSE(form->Visible());
    EXPECT_FALSE(Application.Terminated());

    form->closeAction = TCloseAction::caFree;
    form->Close();
    EXPECT_EQ(form->handled.size(), 3u);
    // With caFree the form outlives Close(): Application still counts two, and the form goes when
    // messages are next processed. That is why handled could still be read above.
    ASSERT_EQ(Application.ComponentCount(), 2);
    Application.ProcessMessages();
    EXPECT_EQ(Application.ComponentCount(), 1);
}

TEST_F(Forms, FailedOnCloseAbandonsTheCloseOfTheMainForm) {
    TAboutForm* form = make();
    // Replaces the handler bound by the design. This form is the only one, hence the main form, so
    // a completed close would terminate the application.
    form->OnClose = [](TObject*, TCloseAction&) {
        throw EIniFileException("Unable to write to x");
    };
    form->Show();
    screen().window("About1")->pressCloseBox();
    EXPECT_FALSE(Application.Terminated());
    ASSERT_EQ(screen().boxes.size(), 1u);
    // The exception ends up in a message box, where its text gains a full stop.
    EXPECT_EQ(screen().boxes[0].text, "Unable to write to x.");

    // Without a handler nothing stops the close, and closing the main form terminates the
    // application.
    form->OnClose = nullptr;
    screen().window("About1")->pressCloseBox();
    EXPECT_TRUE(Application.Terminated());
}

TEST_F(Forms, BorderedFormKeepsItsPositionAndOuterSize) {
    TForm* form = nullptr;
    Application.CreateForm(form);
    form->SetName("Form2");
    form->SetBorderStyle(TBorderStyle::bsSingle);
    form->SetCaption("Fix HPGL files");
    form->SetWidth(400);
    form->SetHeight(180);
    form->SetTop(200);
    form->SetLeft(150);
    form->Show();
    testsupport::FakeWindow* window = screen().window("Form2");
    EXPECT_EQ(window->spec().frame, desktop::WindowFrame::Dialog);
    // Width and height are outer sizes, frame included, so the client width below is smaller by
    // the frame.
    EXPECT_EQ(window->spec().size, (desktop::Size{400, 180}));
    EXPECT_EQ(window->spec().position, (desktop::Point{150, 200}));
    EXPECT_EQ(window->spec().text, "Fix HPGL files");
    EXPECT_EQ(form->ClientWidth(), 400 - TForm::kFrameWidth);

    // A move on the screen flows back into Left and Top. Setting only Top afterwards must
    // therefore keep the new 300 and not return to the 150 set before.
    window->moveTo({300, 310});
    EXPECT_EQ(form->Left(), 300);
    EXPECT_EQ(form->Top(), 310);
    form->SetTop(20);
    EXPECT_EQ(window->position(), (desktop::Point{300, 20}));
    form->BringToFront();
    EXPECT_EQ(window->raised, 1);
}

TEST_F(Forms, EveryFormReceivesBroadcasts) {
    class Listening : public TForm {
    public:
        using TForm::TForm;
        int changes = 0;

    protected:
        // Counts the message and still passes it on, so the form's normal handling is kept.
        void WndProc(TMessage& message) override {
            if (message.Msg == win16::WM_WININICHANGE) {
                ++changes;
            }
            TForm::WndProc(message);
        }
    };
    Listening* first = nullptr;
    Listening* second = nullptr;
    Application.CreateForm(first);
    Application.CreateForm(second);
    // Neither form has been shown, so receiving a broadcast does not depend on being visible.
    win16::SendMessage(win16::HWND_BROADCAST, win16::WM_WININICHANGE, 0, 0);
    EXPECT_EQ(first->changes, 1);
    EXPECT_EQ(second->changes, 1);
}

TEST_F(Forms, ImagesTakeTheirPictureFromTheProgramsResources) {
    class TPictureForm : public TForm {
    public:
        using TForm::TForm;
        std::string_view ClassName() const override { return "TPictureForm"; }
    };
    // The pixel vector holds one value per pixel, so its length has to be width times height, 93 *
    // 64.
    desktop::Image logo{"LOGO", 93, 64, std::vector<std::uint32_t>(93 * 64, 0xFF0000FFu)};
    win16::InstallResources({win16::IconResource{"LOGO", {logo}}});
    TPictureForm form(nullptr);
    DesignReader::Read(form, R"(object Form1: TPictureForm
  object Image1: TImage
    Left = 8
    Top = 8
    Width = 10
    Height = 10
    AutoSize = True
    Picture = 'LOGO'
  end
end
)");
    form.Show();
    const desktop::ControlSpec& image = screen().window("Form1")->spec().controls.at(0);
    EXPECT_EQ(image.kind, desktop::ControlKind::Image);
    EXPECT_EQ(image.picture.name, "LOGO");
    // AutoSize lets the picture's 93 by 64 replace the 10 by 10 of the design; the position stays.
    EXPECT_EQ(image.bounds, (desktop::Rect{8, 8, 93, 64}));

    TPictureForm missing(nullptr);
    try {
        DesignReader::Read(missing,
                           "object Form1: TPictureForm\n  object Image1: TImage\n"
                           "    Picture = 'NOLOGO'\n  end\nend\n");
        ADD_FAILURE() << "a missing picture was not reported";
    } catch (const EDesignError& error) {
        // The failed resource lookup surfaces as a design error that names the Picture line, the
        // third.
        EXPECT_EQ(error.Message(), "Design line 3: Resource NOLOGO not found");
    }
}

}  // namespace
}  // namespace vcl::test
