#include "BindingTable.h"
#include "Thunks.h"
#include "WindowHandles.h"
#include "tray/Bridge32.h"
#include "vcl/System.h"
#include "win16/User.h"

namespace tray::detail {

namespace {

// Lets the user stop the program, with exit code 1, or go on as if the call returned 0.
void AskWhetherToGoOn() {
    const int answer = win16::MessageBox(0, "Error calling 32 bit function, continue?", "Invoke32",
                                         win16::MB_YESNO | win16::MB_ICONQUESTION);
    if (answer == win16::IDNO) {
        vcl::Halt(1);
    }
}

}  // namespace

DWORD Invoke32Frame(std::span<DWORD> frame) {
    const std::size_t argumentCount = frame.size() - 3;
    const auto binding = static_cast<std::int32_t>(frame[argumentCount]);
    const std::optional<ProcBinding> entry = ReadBinding(binding);
    // A number Bind32 never gave, or a caller that passes another count of arguments than it
    // declared, cannot be called safely either.
    if (!entry || entry->argumentCount != argumentCount) {
        AskWhetherToGoOn();
        return 0;
    }
    for (std::size_t bit = 0; bit < argumentCount; ++bit) {
        if ((entry->windowMask >> bit) & 1u) {
            DWORD& argument = frame[argumentCount - 1 - bit];
            argument = WidenWindowHandle(argument);
        }
    }
    frame[argumentCount] = entry->routine;
    frame[argumentCount + 1] = entry->pointerMask;
    frame[argumentCount + 2] = entry->argumentCount;
    return CallProc32W(frame);
}

}  // namespace tray::detail
