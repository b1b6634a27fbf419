#pragma once

// Interrupts work at a chosen moment the hardest way there is: the work runs in a child
// process that this one traces, and the child is killed with SIGKILL just before it makes the
// system call chosen, so that a test sees what a crash or a power cut at that moment leaves.

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

struct SystemCall {
    pid_t process = 0;
    long number = 0;  // SYS_... of <sys/syscall.h>
    std::array<std::uint64_t, 6> arguments{};

    // The zero-ended text at the address that the argument holds, read from the process.
    std::string text(std::size_t argument) const;
};

using SystemCallFilter = std::function<bool(const SystemCall&)>;

// Runs `work` (which may end in exec) in a child process again and again: the n-th run is
// killed just before the n-th system call counted, and `afterKill(n)` is called once it is
// gone. Calls are counted from the first that `countFrom` accepts, every call when it is
// empty. Stops with the first run that ends by itself, after `work` returns or exits, and
// gives back its exit status (128 + the signal when a signal ended it).
int KillAtEachSystemCall(const std::function<void()>& work, const SystemCallFilter& countFrom,
                         const std::function<void(int)>& afterKill);

// A `work` for KillAtEachSystemCall that runs a program, its output and errors thrown away.
[[noreturn]] void ExecQuietly(const std::vector<std::string>& arguments);

}  // namespace testsupport
