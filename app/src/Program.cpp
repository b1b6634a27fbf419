/*
 * Starts the bridge, then creates Form1 ahead of Form2, because the first form created becomes the
 * application's main form.
 */
#include "app/Program.h"

#include "app/MainForm.h"
#include "app/ProgramState.h"
#include "hpgl/HpglFilesForm.h"
#include "tray/Bridge32.h"
#include "vcl/Application.h"

namespace app {

int RunProgram() {
    tray::StartBridge();
    vcl::Application.SetTitle("Vantrel");
    vcl::Application.CreateForm(Form1);
    vcl::Application.CreateForm(Form2);
    vcl::Application.Run();
    return 0;
}

}  // namespace app
