#pragma once

// The private-profile functions: bracketed sections of key=value lines, each line ended by CR
// LF, LF or a lone CR. Section and key names are compared without regard to the case of a to
// z, and the first match wins; the names passed in lose their leading and trailing blanks and
// tabs, as the file's names do. A value is the text after the key's first "=", with leading
// and trailing blanks and tabs removed, and without the quotes when it stands in a matching
// pair of double or single quotes.
//
// A file name without "/" is a file in the Windows folder: $VANTREL_WINDIR, else
// $XDG_CONFIG_HOME/vantrel (when it is an absolute path), else ~/.config/vantrel, made on the
// first write. The file there is found whatever the case of its name, and written back under
// that name. In "win.ini" of the Windows folder the printer configuration's section and key,
// when one is installed, are read, listed and written through it instead of the file.
//
// A file named with a folder that the user may not write, and that is missing, read-only or
// no ordinary file itself, lives in the per-user store $XDG_CONFIG_HOME/vantrel/VirtualStore
// (else ~/.config/vantrel/VirtualStore) under the folder's absolute path: writes go there, and
// reads take the store's copy while there is one, else the file itself. A file there that
// cannot be read (or a folder of its name) is no default: the copy then starts empty.
//
// Every read and every read-change-write of a file holds an advisory lock on it, so that
// programs sharing a profile never lose each other's writes or read a partial text.

#include <optional>
#include <string>

#include "win16/Types.h"

namespace win16 {

// The value cut to size - 1 characters and a zero, or `def` when the file, the section or the
// key is missing. With key == nullptr: the section's key names, in order, each ended by a zero
// and the whole list by one more; a name that does not fit whole, with its zero and the final
// zero, is left out together with every name after it. Returns the characters copied, not
// counting the zero that ends the value or the final zero of a list.
int GetPrivateProfileString(const char* section, const char* key, const char* def, char* buffer,
                            int size, const char* file);

// Creates the file and the section as needed and keeps every other line and the file's line
// ends (new lines take the end of the file's first line; a new file gets CRLF). key == nullptr
// deletes the section, value == nullptr the key. The file keeps its owner, group, mode and hard
// links: the new text goes into a new file renamed over the old one where that keeps them all,
// so that the file holds the old or the new text at every moment, and over the old text in
// place where it does not. A name or value holding a line break, a section name holding "]"
// or a key holding "=" is refused. FALSE when refused or when the file cannot be written.
BOOL WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* file);

// The folder of profile names without "/", as it is now (not created).
std::string WindowsFolder();
// The file that a write to the profile of that name goes to.
std::string ProfilePath(const char* file);
// The per-user store's copy of the file at `path`, when writes to that file go to the store
// and the copy is there.
std::optional<std::string> StoredCopy(const std::string& path);

}  // namespace win16
