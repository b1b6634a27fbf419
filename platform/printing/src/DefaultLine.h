#pragma once

// The "Default" line of an lpoptions file, changed as `lpoptions -d` changes it, while every
// other line stays as it is, comments and spelling included.

#include <string>
#include <string_view>

namespace printing {

// Whether an lpoptions line can hold `name` ("name" or "name/instance") so that libcups
// reads the same name back: no blank, control character, "#" (a comment) or "\" (an escape),
// and neither part empty.
bool fitsLpoptions(std::string_view name);

// `lpoptions` (a file's text) with `name` as its default: the first line for that destination
// becomes its "Default" line, else one is added at the end; every other "Default" line becomes
// a "Dest" line, or goes when it holds nothing more than a name, as libcups saves nothing for
// a printer without options.
std::string withDefault(std::string_view lpoptions, std::string_view name);

}  // namespace printing
