#include <array>
#include <cstring>
#include <optional>

#include "BindingTable.h"
#include "BridgeState.h"
#include "Thunks.h"
#include "tray/Bridge32.h"
#include "win16/GlobalMemory.h"
#include "win16/Strings.h"

namespace tray {

namespace {

using win16::DWORD;

// The decorated and the "A" forms of a name are built here, as a 16-bit caller would on its
// stack.
constexpr std::size_t kNameBufferBytes = 128;
// "_" + name + "@" + up to three digits + the zero must fit the buffer.
constexpr int kLongestDecoratedName = 121;
// name + "A" + the zero.
constexpr int kLongestNarrowName = 125;

struct Masks {
    DWORD pointer = 0;
    DWORD window = 0;
};

// The first letter lands in the highest bit in use, the last in bit 0.
std::optional<Masks> MasksOf(const char* letters, int count) {
    Masks masks;
    for (int i = 0; i < count; ++i) {
        masks.pointer <<= 1;
        masks.window <<= 1;
        switch (letters[i]) {
            case 'p':
                masks.pointer |= 1;
                break;
            case 'w':
                masks.window |= 1;
                break;
            case 'i':
                break;
            default:
                return std::nullopt;
        }
    }
    return masks;
}

class FarBuffer {
public:
    FarBuffer() : pointer_(win16::AliasMemory(bytes_.data(), kNameBufferBytes)) {}
    ~FarBuffer() { win16::FreeAlias(pointer_); }
    FarBuffer(const FarBuffer&) = delete;
    FarBuffer& operator=(const FarBuffer&) = delete;

    char* data() { return bytes_.data(); }
    win16::FarPtr pointer() const { return pointer_; }

private:
    std::array<char, kNameBufferBytes> bytes_{};
    win16::FarPtr pointer_;
};

// The name itself, then as a routine of the standard calling convention decorated with its
// argument bytes, then the narrow-character variant that 32-bit system libraries export.
DWORD FindRoutine(DWORD module, const char* name, int letterCount) {
    const win16::FarText plain(name);
    DWORD routine = detail::GetProcAddress32W(module, plain);
    const int nameLength = win16::lstrlen(name);
    FarBuffer buffer;
    if (routine == 0 && nameLength <= kLongestDecoratedName) {
        win16::ArgumentBlock arguments;
        arguments.farPointer(plain).integer(static_cast<std::int16_t>(4 * letterCount));
        win16::wvsprintf(buffer.data(), "_%s@%d", arguments.data());
        routine = detail::GetProcAddress32W(module, buffer.pointer());
    }
    if (routine == 0 && nameLength <= kLongestNarrowName) {
        std::memcpy(buffer.data(), name, static_cast<std::size_t>(nameLength));
        buffer.data()[nameLength] = 'A';
        buffer.data()[nameLength + 1] = '\0';
        routine = detail::GetProcAddress32W(module, buffer.pointer());
    }
    return routine;
}

const char* TextOrEmpty(const char* text) {
    return text == nullptr ? "" : text;
}

}  // namespace

std::int32_t Bind32(const char* name, const char* library, const char* letters) {
    name = TextOrEmpty(name);
    library = TextOrEmpty(library);
    letters = TextOrEmpty(letters);

    detail::BridgeState& state = detail::bridge();
    const bool failedBefore = state.bindFailed;
    state.bindFailed = true;
    const int letterCount = win16::lstrlen(letters);
    const std::int32_t failure = ~static_cast<std::int32_t>(letterCount);

    if (!detail::FindThunks()) {
        return failure;
    }
    if (state.bindingCount == state.capacity && !detail::GrowTable()) {
        return failure;
    }
    if (letterCount > static_cast<int>(kMaxParameterLetters)) {
        return failure;
    }
    const std::optional<Masks> masks = MasksOf(letters, letterCount);
    if (!masks) {
        return failure;
    }
    const win16::FarText libraryName(library);
    const DWORD module = detail::LoadLibraryEx32W(libraryName);
    if (module == 0) {
        return failure;
    }
    const DWORD routine = FindRoutine(module, name, letterCount);
    if (routine == 0) {
        detail::FreeLibrary32W(module);
        return failure;
    }
    const std::int16_t index = detail::AppendBinding(
        {module, routine, masks->pointer, masks->window, static_cast<DWORD>(letterCount)});
    state.bindFailed = failedBefore;
    return index;
}

bool BindFailed() {
    return detail::bridge().bindFailed;
}

}  // namespace tray
