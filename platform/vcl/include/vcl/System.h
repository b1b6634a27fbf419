#pragma once

// The exit chain and the end of the program.
//
// One slot, ExitProc, holds the current exit procedure. At termination the slot is emptied
// and the procedure it held is called, again and again until the slot stays empty; so an
// exit procedure that wants the chain to go on puts back the procedure it displaced when it
// was installed. The last-installed procedure therefore runs first.
//
// Halt(code) ends the program: it runs the exit chain, records "exit CODE" on the desktop
// when one is installed and then uninstalls that desktop, and ends the process with
// std::exit(code). The process ends from wherever Halt is called, also from deep inside an
// event handler or a modal loop, without unwinding through the desktop's loop. The
// executable's main ends with Halt(0) after Application.Run(), so that a normal end runs the
// chain too.

namespace vcl {

using TExitProc = void (*)();

extern TExitProc ExitProc;
// The code that Halt was given; 0 until then.
extern int ExitCode;

// Runs the exit chain until the slot stays empty.
void RunExitChain();

[[noreturn]] void Halt(int code);

}  // namespace vcl
