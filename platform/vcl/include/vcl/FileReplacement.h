#pragma once

// A new content for a file, written beside it under a given temporary name and put in its
// place by one rename, so that the file's name holds the old content or the whole new one at
// every moment (files::Replacement), with the failures of the library's other file operations:
// every failed step raises EInOutError at once.

#include <string>
#include <string_view>

#include "files/Replacement.h"

namespace vcl {

class FileReplacement {
public:
    // Creates the temporary file anew and exclusively, writable by its owner: whatever had its
    // name (a stale temporary, a link) is removed, never written through.
    FileReplacement(std::string target, std::string temporary);

    // Writes all of `bytes` to the temporary file at once, unbuffered.
    void Write(std::string_view bytes);
    // Puts the temporary file in the target's place, with the target's mode, owner and group,
    // both on the disk. A read-only target (no write permission bit at all) is refused as
    // access denied, as deleting it would be, whoever runs the program.
    void Commit();

    // Without Commit the temporary file goes again and the target stays as it was.

private:
    files::Replacement replacement_;
};

}  // namespace vcl
