#pragma once

#include <stdexcept>
#include <string_view>

namespace hpglfix {

// A failed read or write; the message names the stream and the system's reason.
class StreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An open file descriptor and the name it goes by in messages.
struct Stream {
    int fd;
    std::string_view name;
};

// Rewrites everything `in` delivers until its end onto `out`, through buffers of a fixed
// size, so that streams of any length take the same memory.
void RewriteStream(Stream in, Stream out);

// Writes all of `bytes`, resuming after partial writes and interruptions.
void WriteAll(Stream out, std::string_view bytes);

}  // namespace hpglfix
