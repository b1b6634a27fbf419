#pragma once

#include <string_view>
#include <system_error>

namespace files {

// A failed write; what() says "cannot write NAME: " and the system's reason.
class WriteError : public std::system_error {
public:
    using std::system_error::system_error;
};

// Writes all of `bytes` to `descriptor`, resuming after partial writes and interruptions; a
// write that stores nothing fails with ENOSPC. Throws WriteError, naming `name`.
void WriteAll(int descriptor, std::string_view bytes, std::string_view name);

}  // namespace files
