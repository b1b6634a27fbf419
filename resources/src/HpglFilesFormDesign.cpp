/*
 * Supplies the layout of Form2 as form-description text: two buttons, an edit field, two labels
 * and a file dialog, with handlers given by name. The names in the text have to match the fields
 * and handlers of the form class, so a rename has to be made in both places.
 */
#include "resources/Resources.h"

namespace resources {

// The HPGL files window. Its place on the screen comes from the settings file, so the design
// holds none.
std::string_view hpglFilesFormDesign() {
    // The view points into a string literal, so it stays valid for the whole run.
    return R"dfm(object Form2: TForm2
  Caption = 'Fix HPGL files'
  Width = 400
  Height = 180
  Font.Height = -13
  Font.Name = 'System'
  OnClose = FormClose
  OnCreate = FormCreate
  object SelectBtn: TButton
    Left = 32
    Top = 96
    Width = 145
    Height = 33
    Caption = 'Select Files'
    TabOrder = 0
    OnClick = SelectBtnClick
  end
  object ProcessBtn: TButton
    Left = 216
    Top = 96
    Width = 145
    Height = 33
    Caption = 'Process Files'
    TabOrder = 1
    OnClick = ProcessBtnClick
  end
  object ProcessFile: TEdit
    Left = 216
    Top = 32
    Width = 145
    Height = 24
    TabOrder = 2
  end
  object Label1: TLabel
    Left = 56
    Top = 32
    Width = 101
    Height = 16
    AutoSize = False
    Caption = 'Processing file '
  end
  object SelectDialog: TOpenDialog
    Filter = 'HPGL files|*.hgl|Print files|*.prn'
    Options = [ofAllowMultiSelect]
    Title = 'Select 1 or more files'
  end
  object Label2: TLabel
    Left = 80
    Top = 56
    Width = 4
    Height = 16
  end
end
)dfm";
}

}  // namespace resources
