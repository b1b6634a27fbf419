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

void drop(std::uintptr_t from, std::uintptr_t to) {
    if (to > from) {
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
    }
}

// The main thread's stack keeps every page that its deepest call touched; nothing lives
// below the frames that are running.
void dropStackBelow(std::uintptr_t from, std::uintptr_t frame) {
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    if (frame > from + kStackKept) {
        drop(from, (frame - kStackKept) & ~(page - 1));
    }
}

}  // namespace

// Code mapped from a file is never written, so dropping its pages loses nothing: the next
// use maps them again from the page cache.
void trimWorkingSet() {
    QFont::cleanup();
    ::malloc_trim(0);
    const int here = 0;
    const auto frame = reinterpret_cast<std::uintptr_t>(&here);
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        std::istringstream fields(line);
        std::uintptr_t from = 0;
        std::uintptr_t to = 0;
        char dash = 0;
        std::string permissions, offset, device, name;
        unsigned long inode = 0;
        fields >> std::hex >> from >> dash >> to >> permissions >> offset >> device >> std::dec >>
            inode >> name;
        if (inode != 0 && permissions == "r-xp") {
            drop(from, to);
        } else if (name == "[stack]" && from < frame && frame < to) {
            dropStackBelow(from, frame);
        }
    }
}

}  // namespace desktop::qt
