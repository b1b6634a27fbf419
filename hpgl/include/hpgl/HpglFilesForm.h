#pragma once

// The HPGL files window: the user chooses HPGL plot files, and each is rewritten in place
// through a temporary file beside it so that no coordinate list reaches 1000 commas. The
// window remembers its folder and its position in the settings file.

#include <string_view>

#include "vcl/Controls.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"

namespace hpgl {

class TForm2 : public vcl::TForm {
public:
    explicit TForm2(vcl::TComponent* owner);
    std::string_view ClassName() const override { return "TForm2"; }

    vcl::TButton* SelectBtn = nullptr;
    vcl::TButton* ProcessBtn = nullptr;
    vcl::TEdit* ProcessFile = nullptr;
    vcl::TLabel* Label1 = nullptr;
    vcl::TOpenDialog* SelectDialog = nullptr;
    vcl::TLabel* Label2 = nullptr;

    void SelectBtnClick(vcl::TObject* Sender);
    void ProcessBtnClick(vcl::TObject* Sender);
    void FormClose(vcl::TObject* Sender, vcl::TCloseAction& Action);
    void FormCreate(vcl::TObject* Sender);
};

}  // namespace hpgl
