#pragma once

// Files, paths and the date. On this platform "/" is the one path separator.

#include <cstdint>
#include <string>
#include <string_view>

namespace vcl {

// Whether an ordinary (regular) file exists under the path; folders, devices, sockets and
// FIFOs are not files. Where the profile functions keep the file in the per-user store, the
// store's copy is what is asked about while there is one.
bool FileExists(const std::string& path);

// The text after the last "/" (the whole path when it has none).
std::string ExtractFileName(std::string_view path);
// The text up to and including the last "/" (empty when it has none).
std::string ExtractFilePath(std::string_view path);
// The path with its extension, the text from the last "." after the last "/", replaced by
// `extension`; without such a ".", `extension` is appended.
std::string ChangeFileExt(std::string_view path, std::string_view extension);

// Days since 30 December 1899, with the time of day as the fraction.
using TDateTime = double;

// Today at midnight, from the desktop's local time.
TDateTime Date();
TDateTime EncodeDate(std::uint16_t year, std::uint16_t month, std::uint16_t day);
void DecodeDate(TDateTime date, std::uint16_t& year, std::uint16_t& month, std::uint16_t& day);

}  // namespace vcl
