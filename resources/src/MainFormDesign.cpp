/*
 * Supplies the layout of Form1 as form-description text: a panel with the pictures and labels,
 * then the tray icon, the timer and the tray menu, which have no place in the window. Handlers and
 * pictures are given by name, so the names have to match the form class and the installed
 * resources, and installResources has to run before the form is created. The tray icon is enabled
 * from the start, while the timer waits until FormCreate gives it an interval and starts it.
 */
#include "resources/Resources.h"

namespace resources {

// The About window, which is also the splash, the owner of the tray icon, the timer and the
// tray menu. Texts stay within their labels at the 13-pixel System font.
std::string_view mainFormDesign() {
    // Panel1 fills the client area, 378 by 199, so clicks land on it or on a child; that is why
    // each image and label repeats OnClick = Panel1Click. A label with AutoSize off keeps its
    // width and cuts longer text: Label1 runs from 112 to 299 and so ends before Image2 at 320.
    // Menu entries are counted from zero with the separators N1 to N3 included, which puts Quit at
    // index 7; inserting an entry above it shifts that number. With AutoPopup off, the menu has to
    // be opened by code.
    return R"dfm(object Form1: TForm1
  BorderStyle = bsNone
  Caption = 'Form1'
  ClientHeight = 199
  ClientWidth = 378
  Font.Height = -13
  Font.Name = 'System'
  Position = poScreenCenter
  OnClick = Panel1Click
  OnClose = FormClose
  OnCreate = FormCreate
  object Panel1: TPanel
    Left = 0
    Top = 0
    Width = 378
    Height = 199
    BorderStyle = bsSingle
    BorderWidth = 3
    Color = clWhite
    OnClick = Panel1Click
    object Image1: TImage
      Left = 8
      Top = 8
      Width = 93
      Height = 64
      AutoSize = True
      Picture = 'LOGO'
      OnClick = Panel1Click
    end
    object Label1: TLabel
      Left = 112
      Top = 8
      Width = 187
      Height = 16
      AutoSize = False
      Caption = 'Vantrel + HPGL fixer'
      OnClick = Panel1Click
    end
    object Image2: TImage
      Left = 320
      Top = 8
      Width = 32
      Height = 32
      AutoSize = True
      Picture = 'MAINICON'
      OnClick = Panel1Click
    end
    object Label2: TLabel
      Left = 112
      Top = 32
      Width = 167
      Height = 16
      AutoSize = False
      Caption = '(c) The Vantrel authors'
      OnClick = Panel1Click
    end
    object Label3: TLabel
      Left = 112
      Top = 48
      Width = 81
      Height = 16
      AutoSize = False
      Caption = 'Version 2.00'
      OnClick = Panel1Click
    end
    object Label4: TLabel
      Left = 8
      Top = 80
      Width = 353
      Height = 16
      AutoSize = False
      Caption = 'This program is free of charge, and it is worth'
      OnClick = Panel1Click
    end
    object Label5: TLabel
      Left = 8
      Top = 96
      Width = 293
      Height = 16
      AutoSize = False
      Caption = 'exactly what you paid for it.'
      OnClick = Panel1Click
    end
    object Label6: TLabel
      Left = 8
      Top = 120
      Width = 326
      Height = 16
      AutoSize = False
      Caption = 'Tried only on Linux with X11 and CUPS.'
      OnClick = Panel1Click
    end
    object Label7: TLabel
      Left = 8
      Top = 152
      Width = 354
      Height = 16
      AutoSize = False
      Caption = 'Please report problems or praise on the issue'
      OnClick = Panel1Click
    end
    object Label8: TLabel
      Left = 8
      Top = 168
      Width = 351
      Height = 16
      AutoSize = False
      Caption = 'tracker of the project; a fix is not promised.'
      OnClick = Panel1Click
    end
  end
  object TrayIcon1: TTrayIcon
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
    object Shift: TMenuItem
      Caption = 'Shift Icon'
      OnClick = ShiftClick
    end
    object N1: TMenuItem
      Caption = '-'
    end
    object About: TMenuItem
      Caption = 'About'
      OnClick = AboutClick
    end
    object N2: TMenuItem
      Caption = '-'
    end
    object HPGLfix1: TMenuItem
      Caption = 'Fix HPGL'
      OnClick = HPGLfix1Click
    end
    object N3: TMenuItem
      Caption = '-'
    end
    object Quit: TMenuItem
      Caption = ''
      OnClick = QuitClick
    end
  end
end
)dfm";
}

}  // namespace resources
