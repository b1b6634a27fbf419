/*
 * Reads and writes typed settings in a profile file through the win16 profile functions. Single
 * values are read through ReadString and written through WriteString, so integers and booleans are
 * stored as text and share the same limits. A read that finds nothing usable gives the caller's
 * default, while a refused write raises EIniFileException.
 */
#include "vcl/IniFiles.h"

#include <array>

#include "vcl/Exceptions.h"
#include "win16/Profile.h"

namespace vcl {
namespace {

// Applied to reads and writes alike, so an overlong name finds what it wrote; names that agree in
// their first 127 characters mean the same entry.
constexpr std::size_t kNameLimit = 127;
// Counts the ending zero, so ReadString returns at most 255 characters.
constexpr int kValueBuffer = 256;
constexpr int kSectionBuffer = 8192;

std::string cutName(std::string_view name) {
    return std::string(name.substr(0, kNameLimit));
}

std::optional<std::uint32_t> digitsValue(std::string_view digits, unsigned base,
                                         std::uint64_t limit) {
    if (digits.empty()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (char c : digits) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
        value = value * base + digit;
        // Checked after each digit, so the value carried into the next step fits 32 bits and the
        // 64-bit product cannot overflow. With the limit 0x7FFFFFFF, "2147483648" fails at its
        // last digit.
        if (value > limit) {
            return std::nullopt;
        }
    }
    return static_cast<std::uint32_t>(value);
}

// The file that a refused write could not make: the per-user store's copy where writes to the
// file go there, else the file as named.
std::string writtenName(const std::string& fileName) {
    return fileName.find('/') == std::string::npos ? fileName
                                                   : win16::ProfilePath(fileName.c_str());
}

}  // namespace

std::optional<std::int32_t> ProfileTextToInteger(std::string_view text) {
    std::string converted(text);
    if (converted.size() >= 2 && converted[0] == '0' &&
        (converted[1] == 'x' || converted[1] == 'X')) {
        // Only an unsigned 0x is rewritten: "0x1F" becomes "$1F" and gives 31, while "-0x10" stops
        // at the x and gives no number. "-$10" gives -16.
        converted = "$" + converted.substr(2);
    }
    std::string_view rest = converted;
    bool negative = false;
    if (!rest.empty() && (rest[0] == '-' || rest[0] == '+')) {
        negative = rest[0] == '-';
        rest.remove_prefix(1);
    }
    std::optional<std::uint32_t> magnitude;
    if (!rest.empty() && rest[0] == '$') {
        // All 32 bits may be used, so "$FFFFFFFF" gives -1.
        magnitude = digitsValue(rest.substr(1), 16, 0xFFFFFFFFu);
    } else {
        // The negative range reaches one further: "-2147483648" is accepted, "2147483648" is not.
        magnitude = digitsValue(rest, 10, negative ? 0x80000000u : 0x7FFFFFFFu);
    }
    if (!magnitude) {
        return std::nullopt;
    }
    // Hexadecimal digits give the 32 bits themselves; a sign negates them in 32 bits.
    const std::uint32_t bits = negative ? 0u - *magnitude : *magnitude;
    return static_cast<std::int32_t>(bits);
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view def) const {
    const std::string sectionName = cutName(section);
    const std::string keyName = cutName(key);
    const std::string fallback(def);
    std::array<char, kValueBuffer> buffer{};
    const int length =
        win16::GetPrivateProfileString(sectionName.c_str(), keyName.c_str(), fallback.c_str(),
                                       buffer.data(), kValueBuffer, fileName_.c_str());
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}

std::int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key,
                                   std::int32_t def) const {
    // The empty fallback is no number, so a missing key, an empty value and unreadable text all
    // end in def.
    return ProfileTextToInteger(ReadString(section, key, "")).value_or(def);
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TIniFile::ReadSection(std::string_view section, TStringList& keys) const {
    keys.Clear();
    const std::string sectionName = cutName(section);
    std::string buffer(kSectionBuffer, '\0');
    const int length = win16::GetPrivateProfileString(
        sectionName.c_str(), nullptr, "", buffer.data(), kSectionBuffer, fileName_.c_str());
    std::size_t start = 0;
    const auto end = static_cast<std::size_t>(length);
    // Each name is ended by a zero: the keys A and BC come as A, zero, B, C, zero with length 5.
    // The first pass takes 0 to 1, the second 2 to 4, and start = 5 ends the loop.
    while (start < end) {
        const std::size_t zero = buffer.find('\0', start);
        const std::size_t stop = zero == std::string::npos || zero > end ? end : zero;
        if (stop == start) {
            break;
        }
        keys.Add(buffer.substr(start, stop - start));
        start = stop + 1;
    }
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    const std::string sectionName = cutName(section);
    const std::string keyName = cutName(key);
    const std::string text(value);
    // An empty value is passed as an empty text, not as null, which would delete the key.
    if (!win16::WritePrivateProfileString(sectionName.c_str(), keyName.c_str(), text.c_str(),
                                          fileName_.c_str())) {
        throw EIniFileException("Unable to write to " + writtenName(fileName_));
    }
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
    WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

}  // namespace vcl
