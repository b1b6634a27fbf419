/*
 * Gives tests control of the same registry and icon map that the 32-bit side works on, and keeps a
 * log of calls made to recording routines. Test libraries are appended behind the system ones,
 * which is what lets Reset remove them by shortening the table.
 */
#include "win32/Testing.h"

#include "Registry.h"
#include "TrayIcons.h"

namespace win32::testing {

namespace {

std::vector<RecordedCall>& recordedCalls() {
    static std::vector<RecordedCall> calls;
    return calls;
}

detail::Library* find(std::string_view name) {
    const std::string key = detail::libraryKey(name);
    for (detail::Library& library : detail::registry().libraries) {
        if (library.name == key) {
            return &library;
        }
    }
    return nullptr;
}

}  // namespace

void Reset() {
    auto& table = detail::registry();
    // Handles of the dropped libraries become invalid, or name whichever library is registered
    // next at that position.
    table.libraries.resize(table.systemLibraries);
    for (auto& library : table.libraries) {
        library.loads = 0;
    }
    table.lastError = 0;
    recordedCalls().clear();
    detail::trayIcons().clear();
}

// Names clash after folding, so "Test.DLL" and "test" count as the same library.
void RegisterLibrary(const std::string& name, std::map<std::string, Routine32> routines) {
    if (find(name) != nullptr) {
        throw Error("a 32-bit library named " + name + " exists already");
    }
    // loads and resident keep their defaults, 0 and false, so the routines can be reached only
    // after a load.
    detail::Library library{detail::libraryKey(name), {}};
    for (auto& [routine, body] : routines) {
        library.routines.emplace_back(routine, std::move(body));
    }
    detail::registry().libraries.push_back(std::move(library));
}

int LoadCount(std::string_view name) {
    const detail::Library* library = find(name);
    return library == nullptr ? 0 : library->loads;
}

std::string LibraryName(DWORD module) {
    const detail::Library* library = detail::libraryOf(module);
    return library == nullptr ? std::string() : library->name;
}

Routine32 RecordingRoutine(std::string routine, DWORD result) {
    return [routine = std::move(routine), result](std::span<const DWORD> args) {
        // Copies the arguments, because the span merely refers to the caller's storage.
        recordedCalls().push_back({routine, {args.begin(), args.end()}});
        return result;
    };
}

const std::vector<RecordedCall>& RecordedCalls() {
    return recordedCalls();
}

std::size_t TrayIconCount() {
    return detail::trayIcons().size();
}

}  // namespace win32::testing
