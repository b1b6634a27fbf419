#include "win16/Profile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "ProfileFile.h"
#include "ProfileText.h"
#include "printing/SystemPrinters.h"

namespace win16 {

namespace {

namespace fs = std::filesystem;

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

bool inWindowsFolder(const char* file) {
    return std::strchr(file, '/') == nullptr;
}

// One folder however it is spelled: "/a/b", "/a/b/" and "/a/./b" are the same.
bool sameFolder(const fs::path& a, const fs::path& b) {
    return (a / "").lexically_normal() == (b / "").lexically_normal();
}

// The printer configuration, when WIN.INI's printers are kept elsewhere than in its file.
printing::SystemProfile* printerMapping(const char* file) {
    const fs::path path(ProfilePath(file));
    if (!detail::sameName(path.filename().string(), "win.ini") ||
        !sameFolder(path.parent_path(), WindowsFolder())) {
        return nullptr;
    }
    return printing::systemPrinters();
}

int copyValue(std::string_view value, char* buffer, int size) {
    const std::size_t count = std::min(value.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, value.data(), count);
    buffer[count] = '\0';
    return static_cast<int>(count);
}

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
    if (used + 1 < room) {
        buffer[used + 1] = '\0';
    }
    return static_cast<int>(used);
}

bool holdsLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// A name or value that would change the file's structure instead of one line's content.
bool refused(const char* section, const char* key, const char* value) {
    if (section == nullptr || holdsLineBreak(section) || std::strchr(section, ']') != nullptr) {
        return true;
    }
    if (key != nullptr) {
        const std::string_view name(key);
        const std::size_t first = name.find_first_not_of(" \t");
        if (first == std::string_view::npos || name[first] == '[' || name[first] == ';' ||
            holdsLineBreak(name) || name.find('=') != std::string_view::npos) {
            return true;
        }
    }
    return value != nullptr && holdsLineBreak(value);
}

}  // namespace

std::string WindowsFolder() {
    if (std::string folder = environment("VANTREL_WINDIR"); !folder.empty()) {
        return folder;
    }
    if (std::string config = environment("XDG_CONFIG_HOME"); !config.empty()) {
        return (fs::path(config) / "vantrel").string();
    }
    return (fs::path(environment("HOME")) / ".config" / "vantrel").string();
}

std::string ProfilePath(const char* file) {
    if (inWindowsFolder(file)) {
        return (fs::path(WindowsFolder()) / file).string();
    }
    return file;
}

int GetPrivateProfileString(const char* section, const char* key, const char* def, char* buffer,
                            int size, const char* file) {
    if (buffer == nullptr || size <= 0) {
        return 0;
    }
    const std::string_view fallback = def == nullptr ? "" : def;
    if (section == nullptr || file == nullptr) {
        return copyValue(fallback, buffer, size);
    }
    if (printing::SystemProfile* printers = printerMapping(file)) {
        if (key == nullptr && printers->ownsSection(section)) {
            return copyNames(printers->keyNames(section), buffer, size);
        }
        if (key != nullptr && printers->owns(section, key)) {
            return copyValue(printers->read(section, key).value_or(std::string(fallback)), buffer,
                             size);
        }
    }
    const detail::FileText file16 = detail::readProfileFile(ProfilePath(file));
    const detail::ProfileText text(file16.text);
    if (key == nullptr) {
        return copyNames(text.keyNames(section).value_or(std::vector<std::string>{}), buffer, size);
    }
    return copyValue(text.value(section, key).value_or(std::string(fallback)), buffer, size);
}

BOOL WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* file) {
    if (file == nullptr || refused(section, key, value)) {
        return FALSE;
    }
    if (printing::SystemProfile* printers = printerMapping(file)) {
        const bool owned =
            key == nullptr ? printers->ownsSection(section) : printers->owns(section, key);
        if (owned) {
            // The printer configuration takes values; it has nothing to delete.
            return key != nullptr && value != nullptr && printers->write(section, key, value)
                       ? TRUE
                       : FALSE;
        }
    }
    const std::string path = ProfilePath(file);
    const detail::FileText old = detail::readProfileFile(path);
    if (old.state == detail::FileState::Unreadable) {
        return FALSE;
    }
    detail::ProfileText text(old.text);
    if (key == nullptr || value == nullptr) {
        const bool deleted =
            key == nullptr ? text.deleteSection(section) : text.deleteKey(section, key);
        if (!deleted) {
            return TRUE;
        }
    } else {
        text.setValue(section, key, value);
    }
    if (inWindowsFolder(file)) {
        std::error_code ignored;
        fs::create_directories(WindowsFolder(), ignored);
    }
    return detail::writeProfileFile(path, text.text()) ? TRUE : FALSE;
}

}  // namespace win16
