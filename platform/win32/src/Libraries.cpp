/*
 * Maps library and routine names to numeric handles and addresses, and runs a routine from such an
 * address. Both numbers are computed from positions in the registry's vectors, so nothing else
 * records them: a load yields a module handle, a look-up adds the routine's offset, and a call
 * takes the sum apart again. Entries must therefore keep their positions while handles are in use.
 * Load counts decide whether a library that is not resident can be looked up or called.
 */
#include "win32/Libraries.h"

#include <optional>
#include <sstream>

#include "Registry.h"
#include "caseatoz/CaseAtoZ.h"

namespace win32 {

namespace {

// Module handles sit 64 KiB apart; a module's routines lie at 16-byte steps above its base.
constexpr DWORD FirstModule = 0x10000000;
constexpr DWORD ModuleStride = 0x00010000;
constexpr DWORD FirstRoutineOffset = 0x1000;
constexpr DWORD RoutineStride = 0x10;

// Index 2 gives 0x10000000 + 2 * 0x10000 = 0x10020000; libraryOf is the inverse.
DWORD moduleHandle(std::size_t index) {
    return FirstModule + static_cast<DWORD>(index) * ModuleStride;
}

std::optional<std::size_t> indexOf(std::string_view name) {
    const std::string key = detail::libraryKey(name);
    const auto& libraries = detail::registry().libraries;
    for (std::size_t i = 0; i < libraries.size(); ++i) {
        if (libraries[i].name == key) {
            return i;
        }
    }
    return std::nullopt;
}

// A library other than the system's is mapped only while a load holds it.
bool isMapped(const detail::Library& library) {
    return library.resident || library.loads > 0;
}

[[noreturn]] void noRoutineAt(DWORD routine, const char* why) {
    std::ostringstream message;
    message << "32-bit call to 0x" << std::hex << routine << ": " << why;
    throw Error(message.str());
}

}  // namespace

namespace detail {

// Built on first use. The count of system libraries is taken before others can be appended, so
// that a reset can cut the table back to them.
Registry& registry() {
    static Registry table = [] {
        Registry fresh;
        fresh.libraries = systemLibraries();
        fresh.systemLibraries = fresh.libraries.size();
        return fresh;
    }();
    return table;
}

// Accepts exact module bases only: 0x10020000 gives index 2, while 0x10020010 gives nullptr. The
// pointer goes into the vector, so adding a library can invalidate it.
Library* libraryOf(DWORD module) {
    auto& libraries = registry().libraries;
    if (module < FirstModule || (module - FirstModule) % ModuleStride != 0) {
        return nullptr;
    }
    const std::size_t index = (module - FirstModule) / ModuleStride;
    return index < libraries.size() ? &libraries[index] : nullptr;
}

std::string libraryKey(std::string_view name) {
    std::string key = caseatoz::lowered(name);
    // The length test keeps a bare ".dll" from folding to an empty key.
    if (key.size() > 4 && key.ends_with(".dll")) {
        key.resize(key.size() - 4);
    }
    return key;
}

}  // namespace detail

DWORD LoadLibrary32(std::string_view name) {
    auto& table = detail::registry();
    const std::optional<std::size_t> index = indexOf(name);
    if (!index) {
        table.lastError = ERROR_MOD_NOT_FOUND;
        return 0;
    }
    ++table.libraries[*index].loads;
    return moduleHandle(*index);
}

// A count of 0 leaves the entry in the table, so a later load returns the same handle. Failure
// does not touch lastError.
bool FreeLibrary32(DWORD module) {
    detail::Library* library = detail::libraryOf(module);
    if (library == nullptr || library->loads == 0) {
        return false;
    }
    --library->loads;
    return true;
}

DWORD GetProcAddress32(DWORD module, std::string_view routine) {
    const detail::Library* library = detail::libraryOf(module);
    if (library != nullptr && isMapped(*library)) {
        for (std::size_t i = 0; i < library->routines.size(); ++i) {
            if (library->routines[i].first == routine) {
                // The second routine of module 0x10020000 lies at 0x10020000 + 0x1000 + 0x10 =
                // 0x10021010.
                return module + FirstRoutineOffset + static_cast<DWORD>(i) * RoutineStride;
            }
        }
    }
    detail::registry().lastError = ERROR_PROC_NOT_FOUND;
    return 0;
}

DWORD CallProc32(DWORD routine, std::span<const DWORD> args) {
    const DWORD module = routine & ~(ModuleStride - 1);
    const DWORD offset = routine - module;
    const detail::Library* library = detail::libraryOf(module);
    // An offset below 0x1000 wraps around here, which is defined for unsigned values; the offset
    // test below rejects it before the index is used.
    const std::size_t index = (offset - FirstRoutineOffset) / RoutineStride;
    if (library == nullptr || offset < FirstRoutineOffset ||
        (offset - FirstRoutineOffset) % RoutineStride != 0 || index >= library->routines.size()) {
        noRoutineAt(routine, "no routine there");
    }
    if (!isMapped(*library)) {
        noRoutineAt(routine, "its library is not loaded");
    }
    // The routine may load or release libraries itself, so it runs from a copy.
    const Routine32 body = library->routines[index].second;
    return body(args);
}

}  // namespace win32
