#include "vcl/System.h"

#include <cstdlib>
#include <string>

#include "desktop/Desktop.h"

namespace vcl {

TExitProc ExitProc = nullptr;
int ExitCode = 0;

void RunExitChain() {
    while (ExitProc != nullptr) {
        const TExitProc procedure = ExitProc;
        ExitProc = nullptr;
        procedure();
    }
}

void Halt(int code) {
    ExitCode = code;
    RunExitChain();
    if (desktop::installed()) {
        desktop::current().record("exit " + std::to_string(code));
        // The screen's library must go while it is whole: the static destructors that
        // std::exit runs would take it apart in an order of their own.
        desktop::uninstall();
    }
    std::exit(code);
}

}  // namespace vcl
