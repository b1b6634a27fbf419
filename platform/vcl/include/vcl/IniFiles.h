#pragma once

// A profile file reached through the system's private-profile functions; a name without a
// folder is a file in the Windows folder. Nothing is cached: every call reads or writes the
// file.
//
// Section and key names are cut to 127 characters, a value read comes back as at most 255.
// An integer is read as text: "0x" at its start (either case) stands for "$", and "$" starts
// a hexadecimal number of up to eight significant digits taken as 32 bits; otherwise the whole text
// must be a signed decimal number in the 32-bit range. Anything else, and a missing key, gives the
// default. A boolean is an integer whose default is 1 or 0, any nonzero value being true; it
// is written as "1" or "0". A refused write raises EIniFileException "Unable to write to %s"
// with the file name as given, or with the per-user store's copy where writes to it go there.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vcl/Component.h"
#include "vcl/StringList.h"

namespace vcl {

// The 32-bit value of an integer text by the profile rules, or nothing.
std::optional<std::int32_t> ProfileTextToInteger(std::string_view text);

class TIniFile : public TObject {
public:
    explicit TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}
    std::string_view ClassName() const override { return "TIniFile"; }

    const std::string& FileName() const { return fileName_; }

    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view def) const;
    std::int32_t ReadInteger(std::string_view section, std::string_view key,
                             std::int32_t def) const;
    bool ReadBool(std::string_view section, std::string_view key, bool def) const;
    // The key names of the section, in the file's order, as far as they fit into the 8192
    // bytes of the system's list; a missing section gives none.
    void ReadSection(std::string_view section, TStringList& keys) const;

    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);
    void WriteBool(std::string_view section, std::string_view key, bool value);

private:
    std::string fileName_;
};

}  // namespace vcl
