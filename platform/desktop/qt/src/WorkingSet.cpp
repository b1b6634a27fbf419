#include "WorkingSet.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#include <QFont>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace desktop::qt {
namespace {

// What this function and the ones it calls may still use of the stack below the caller.
constexpr std::uintptr_t kStackKept = 16 * 1024;

struct Mapping {
    std::uintptr_t from = 0;
    std::uintptr_t to = 0;
    std::string permissions;
    unsigned long inode = 0;
    std::string name;
    long anonymousKiB = 0;
};

void drop(std::uintptr_t from, std::uintptr_t to) {
    if (to > from) {
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
    }
}

// Code mapped from a file and never written (a debugger's breakpoint would be a private copy)
// is what the file holds: dropping its pages loses nothing, the next use maps them again.
// The main thread's stack keeps every page that its deepest call touched, though nothing
// lives below the frames that are running.
void trim(const Mapping& mapping, std::uintptr_t frame) {
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    if (mapping.inode != 0 && mapping.permissions == "r-xp" && mapping.anonymousKiB == 0) {
        drop(mapping.from, mapping.to);
    } else if (mapping.name == "[stack]" && mapping.from + kStackKept < frame &&
               frame < mapping.to) {
        drop(mapping.from, (frame - kStackKept) & ~(page - 1));
    }
}

}  // namespace

void trimWorkingSet() {
    QFont::cleanup();
    ::malloc_trim(0);
    const int here = 0;
    const auto frame = reinterpret_cast<std::uintptr_t>(&here);
    std::ifstream smaps("/proc/self/smaps");
    Mapping mapping;
    for (std::string line; std::getline(smaps, line);) {
        if (line.starts_with("Anonymous:")) {
            mapping.anonymousKiB = std::atol(line.c_str() + 10);
            continue;
        }
        std::istringstream fields(line);
        Mapping next;
        char dash = 0;
        std::string offset, device;
        fields >> std::hex >> next.from >> dash >> next.to >> next.permissions >> offset >>
            device >> std::dec >> next.inode >> next.name;
        // The other lines of a mapping name a field, which reads as no range.
        if (dash == '-' && next.to > next.from) {
            trim(mapping, frame);
            mapping = next;
        }
    }
    trim(mapping, frame);
}

}  // namespace desktop::qt
