#include "WorkingSet.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#include <QFont>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace desktop::qt {
namespace {

// What this function and the ones it calls may still use of the stack below the caller.
constexpr std::uintptr_t kStackKept = 16 * 1024;

// The main thread's stack keeps every page that its deepest call touched, though nothing
// lives below the frames that are running.
void trimStackBelow(std::uintptr_t frame) {
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        if (!line.ends_with("[stack]")) {
            continue;
        }
        std::istringstream fields(line);
        std::uintptr_t from = 0;
        std::uintptr_t to = 0;
        char dash = 0;
        fields >> std::hex >> from >> dash >> to;
        if (from + kStackKept < frame && frame < to) {
            const std::uintptr_t end = (frame - kStackKept) & ~(page - 1);
            ::madvise(reinterpret_cast<void*>(from), end - from, MADV_DONTNEED);
        }
        return;
    }
}

}  // namespace

void trimWorkingSet() {
    QFont::cleanup();
    ::malloc_trim(0);
    const int here = 0;
    trimStackBelow(reinterpret_cast<std::uintptr_t>(&here));
}

}  // namespace desktop::qt
