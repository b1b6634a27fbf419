/*
 * Reads, lists, changes and deletes settings in INI-style profiles, keeping nothing in memory
 * between calls. Both entry points trim the names, then ask the printer configuration, which
 * answers for the WIN.INI entries it owns, and go to a file for the rest. A read parses the file's
 * text and copies the result into the caller's buffer, cut to fit. A write holds one exclusive
 * lock while it reads the old text, changes it and puts the whole text back, so that writers
 * taking the same lock don't lose each other's changes.
 */
#include "win16/Profile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "ProfileFile.h"
#include "ProfilePlace.h"
#include "ProfileText.h"
#include "printing/SystemPrinters.h"

namespace win16 {

namespace {

namespace fs = std::filesystem;

// One folder however it is spelled: "/a/b", "/a/b/" and "/a/./b" are the same.
bool sameFolder(const fs::path& a, const fs::path& b) {
    // The empty part gives both paths a closing slash before they are normalized. Only the text is
    // compared: a symbolic link to the folder counts as another folder.
    return (a / "").lexically_normal() == (b / "").lexically_normal();
}

// The printer configuration, when WIN.INI's printers are kept elsewhere than in its file.
printing::SystemProfile* printerMapping(const std::string& file) {
    const fs::path path(file);
    if (!detail::sameName(path.filename().string(), "win.ini")) {
        return nullptr;
    }
    // A bare name lies in the Windows folder anyway, so only a name with a slash needs its folder
    // compared.
    if (file.find('/') != std::string::npos && !sameFolder(path.parent_path(), WindowsFolder())) {
        return nullptr;
    }
    return printing::systemPrinters();
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// Names are taken without the blanks around them, as the file's own names are.
std::string trimmedName(std::string_view name) {
    while (!name.empty() && isBlank(name.front())) {
        name.remove_prefix(1);
    }
    while (!name.empty() && isBlank(name.back())) {
        name.remove_suffix(1);
    }
    return std::string(name);
}

// The size must be at least 1, as size - 1 would otherwise turn into a huge count. With size 4,
// "Letter" becomes "Let" and the answer is 3.
int copyValue(std::string_view value, char* buffer, int size) {
    const std::size_t count = std::min(value.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, value.data(), count);
    buffer[count] = '\0';
    return static_cast<int>(count);
}

// Names that don't fit are left out whole. With size 10, "Port" takes 5 bytes; "Device" would then
// need 5 + 6 + 2 = 13, so the list ends there and the answer is 5.
int copyNames(const std::vector<std::string>& names, char* buffer, int size) {
    const auto room = static_cast<std::size_t>(size);
    std::size_t used = 0;
    for (const std::string& name : names) {
        // Each name takes its zero, and the list's own zero must still fit behind it.
        if (name.empty() || used + name.size() + 2 > room) {
            break;
        }
        std::memcpy(buffer + used, name.data(), name.size());
        used += name.size();
        buffer[used++] = '\0';
    }
    buffer[used] = '\0';
    // An empty list thus ends in two zeros as well, if the buffer has room for them.
    if (used + 1 < room) {
        buffer[used + 1] = '\0';
    }
    return static_cast<int>(used);
}

bool holdsLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// A name or value that would change the file's structure instead of one line's content. The
// names come trimmed.
bool refused(const std::string& section, const std::optional<std::string>& key, const char* value) {
    if (holdsLineBreak(section) || section.find(']') != std::string::npos) {
        return true;
    }
    if (key && (key->empty() || key->front() == '[' || key->front() == ';' ||
                holdsLineBreak(*key) || key->find('=') != std::string::npos)) {
        return true;
    }
    return value != nullptr && holdsLineBreak(value);
}

}  // namespace

int GetPrivateProfileString(const char* section, const char* key, const char* def, char* buffer,
                            int size, const char* file) {
    if (buffer == nullptr || size <= 0) {
        return 0;
    }
    const std::string_view fallback = def == nullptr ? "" : def;
    if (section == nullptr || file == nullptr) {
        return copyValue(fallback, buffer, size);
    }
    const std::string sectionName = trimmedName(section);
    const std::optional<std::string> keyName =
        key == nullptr ? std::nullopt : std::optional(trimmedName(key));
    if (printing::SystemProfile* printers = printerMapping(file)) {
        if (!keyName && printers->ownsSection(sectionName)) {
            return copyNames(printers->keyNames(sectionName), buffer, size);
        }
        if (keyName && printers->owns(sectionName, *keyName)) {
            return copyValue(printers->read(sectionName, *keyName).value_or(std::string(fallback)),
                             buffer, size);
        }
    }
    const detail::FileText read = detail::readProfileFile(detail::placeOf(file).read);
    const detail::ProfileText text(read.text);
    if (!keyName) {
        return copyNames(text.keyNames(sectionName).value_or(std::vector<std::string>{}), buffer,
                         size);
    }
    return copyValue(text.value(sectionName, *keyName).value_or(std::string(fallback)), buffer,
                     size);
}

BOOL WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* file) {
    if (file == nullptr || section == nullptr) {
        return FALSE;
    }
    const std::string sectionName = trimmedName(section);
    const std::optional<std::string> keyName =
        key == nullptr ? std::nullopt : std::optional(trimmedName(key));
    // Checked before anything is created or locked, so a refused call leaves the disk as it was.
    if (refused(sectionName, keyName, value)) {
        return FALSE;
    }
    if (printing::SystemProfile* printers = printerMapping(file)) {
        const bool owned =
            keyName ? printers->owns(sectionName, *keyName) : printers->ownsSection(sectionName);
        if (owned) {
            // The printer configuration takes values; it has nothing to delete.
            return keyName && value != nullptr && printers->write(sectionName, *keyName, value)
                       ? TRUE
                       : FALSE;
        }
    }
    const detail::ProfilePlace place = detail::placeOf(file);
    if (!place.folderToMake.empty()) {
        // A failure shows up below: without its folder the file can't be locked, and the call
        // answers FALSE.
        std::error_code ignored;
        fs::create_directories(place.folderToMake, ignored);
    }
    const std::string written = detail::writtenPath(place.written);
    const detail::LockedProfile locked(written, true);
    if (!locked.held()) {
        return FALSE;
    }
    // Whether the store's copy is there is known for sure only now.
    const std::string read = detail::placeOf(file).read;
    // The held lock must do the reading when both paths are the same: readProfileFile would open
    // the file again and wait forever for a shared lock that this call's own exclusive one blocks.
    detail::FileText old = read == place.written ? locked.read() : detail::readProfileFile(read);
    if (old.state == detail::FileState::Unreadable) {
        // Going on with empty text would replace the user's whole file with the one new setting.
        if (read == place.written) {
            return FALSE;
        }
        // A default that cannot be read is no default: the copy starts empty.
        old = {};
    }
    detail::ProfileText text(old.text);
    if (!keyName || value == nullptr) {
        const bool deleted =
            keyName ? text.deleteKey(sectionName, *keyName) : text.deleteSection(sectionName);
        // Nothing to delete counts as success and nothing is written, so a default isn't copied
        // into the store either.
        if (!deleted) {
            return TRUE;
        }
    } else {
        text.setValue(sectionName, *keyName, value);
    }
    return detail::writeProfileFile(written, text.text()) ? TRUE : FALSE;
}

}  // namespace win16
