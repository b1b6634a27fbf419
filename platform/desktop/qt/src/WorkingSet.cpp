#include "WorkingSet.h"

#include <malloc.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>
#include <QFont>

#include <cstddef>
#include <cstdint>

namespace desktop::qt {
namespace {

// What this function and the ones it calls may still use of the stack below the caller.
constexpr std::uintptr_t kStackKept = 16 * 1024;

// The main thread's stack keeps every page that its deepest call touched, though nothing
// lives below the frames that are running.
void trimStackBelow(std::uintptr_t frame) {
    pthread_attr_t attributes;
    if (::pthread_getattr_np(::pthread_self(), &attributes) != 0) {
        return;
    }
    void* lowest = nullptr;
    std::size_t size = 0;
    const bool known = ::pthread_attr_getstack(&attributes, &lowest, &size) == 0;
    ::pthread_attr_destroy(&attributes);
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto from = (reinterpret_cast<std::uintptr_t>(lowest) + page - 1) & ~(page - 1);
    if (known && from + kStackKept < frame) {
        const std::uintptr_t end = (frame - kStackKept) & ~(page - 1);
        ::madvise(reinterpret_cast<void*>(from), end - from, MADV_DONTNEED);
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
