/*
 * Reads or writes a file through one buffer, in one direction at a time. For input, next_ and end_
 * bound the bytes not yet read; for output, end_ counts the bytes still to be written. Assign
 * names the file, Reset or Rewrite opens it, and Close is the call that reports late write errors,
 * since the destructor swallows them. Failures arrive as EInOutError, and the free functions at
 * the end only forward.
 */
#include "vcl/TextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "ReadOnlyFiles.h"
#include "vcl/Exceptions.h"

namespace vcl {
namespace {

// A large file goes through in a few thousand system calls, and a buffer still stays in the
// processor's cache.
constexpr std::size_t kBufferSize = 256 * 1024;
constexpr int kFileNotOpen = 103;
constexpr int kNotOpenForInput = 104;
constexpr int kNotOpenForOutput = 105;
constexpr int kDiskFull = 101;

[[noreturn]] void raiseErrno() {
    throw EInOutError::FromErrno(errno);
}

// A device or pipe has nothing to make durable and says so with one of these.
bool syncIsUnsupported(int error) {
    return error == EINVAL || error == EROFS;
}

void syncDescriptor(int descriptor) {
    if (::fsync(descriptor) != 0 && !syncIsUnsupported(errno)) {
        raiseErrno();
    }
}

}  // namespace

TextFile::~TextFile() {
    if (mode_ == Mode::Output) {
        try {
            // Unlike Close, this does not wait for the data to reach the disk.
            Flush();
        } catch (const EInOutError&) {
            // Nobody is left to hear of it; what reached the file stays.
        }
    }
    CloseDescriptor();
}

void TextFile::Assign(std::string path) {
    // If this close fails, the exception leaves the old path in place.
    if (IsOpen()) {
        CloseFile(*this);
    }
    path_ = std::move(path);
}

void TextFile::Reset() {
    if (IsOpen()) {
        Close();
    }
    const int descriptor = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        raiseErrno();
    }
    struct stat status {};
    // A directory opens for reading without an error, so it is refused here. The members are set
    // only after this test, and a failed Reset leaves the file closed.
    if (::fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode)) {
        ::close(descriptor);
        throw EInOutError(kAccessDenied);
    }
    descriptor_ = descriptor;
    mode_ = Mode::Input;
    atEnd_ = false;
    buffer_.resize(kBufferSize);
    next_ = end_ = 0;
}

void TextFile::Rewrite() {
    if (IsOpen()) {
        Close();
    }
    // Must come before the open, which empties the file and which a privileged user could do in
    // spite of the permission bits.
    if (IsReadOnlyFile(path_)) {
        throw EInOutError(kAccessDenied);
    }
    const int descriptor = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        raiseErrno();
    }
    descriptor_ = descriptor;
    mode_ = Mode::Output;
    buffer_.resize(kBufferSize);
    next_ = end_ = 0;
}

void TextFile::Close() {
    if (!IsOpen()) {
        throw EInOutError(kFileNotOpen);
    }
    try {
        if (mode_ == Mode::Output) {
            Flush();
            syncDescriptor(descriptor_);
        }
    } catch (const EInOutError&) {
        // The descriptor is released even when the last bytes could not be written; the file
        // counts as closed and the error goes on to the caller.
        CloseDescriptor();
        throw;
    }
    const int descriptor = descriptor_;
    // Cleared before the call, so that an error from ::close leaves a closed object and the
    // destructor does not close the number again.
    descriptor_ = -1;
    mode_ = Mode::Closed;
    if (::close(descriptor) != 0) {
        raiseErrno();
    }
}

bool TextFile::EofAfterBuffer() {
    RequireMode(Mode::Input, kNotOpenForInput);
    if (next_ < end_) {
        // A kEndOfText character ends the text even with bytes behind it. It is not consumed, so
        // asking again gives the same answer.
        return buffer_[next_] == kEndOfText;
    }
    return !Fill() || buffer_[next_] == kEndOfText;
}

char TextFile::ReadAfterBuffer() {
    if (EofAfterBuffer()) {
        // Reading at the end raises nothing and moves nothing; it gives kEndOfText each time.
        return kEndOfText;
    }
    return buffer_[next_++];
}

void TextFile::WriteAfterBuffer(char c) {
    RequireMode(Mode::Output, kNotOpenForOutput);
    // Empties the buffer whether or not it is full, which makes room for the character at its
    // start.
    Flush();
    buffer_[end_++] = c;
}

std::string_view TextFile::ReadBuffered() {
    return ReadBlock(Until::EndOfText);
}

std::string_view TextFile::ReadBufferedBytes() {
    return ReadBlock(Until::PhysicalEnd);
}

// The view points into buffer_ and holds only until the next refill or reopening. With "abc",
// kEndOfText, "def" in the buffer, Until::EndOfText gives "abc" and then empty views, while
// Until::PhysicalEnd gives all seven bytes.
std::string_view TextFile::ReadBlock(Until until) {
    RequireMode(Mode::Input, kNotOpenForInput);
    if (next_ == end_ && !Fill()) {
        return {};
    }
    const char* start = buffer_.data() + next_;
    const std::size_t available = end_ - next_;
    const void* stop =
        until == Until::EndOfText ? std::memchr(start, kEndOfText, available) : nullptr;
    const std::size_t length =
        stop == nullptr ? available
                        : static_cast<std::size_t>(static_cast<const char*>(stop) - start);
    next_ += length;
    return {start, length};
}

void TextFile::Write(std::string_view text) {
    while (!text.empty()) {
        // WriteAfterBuffer raises the error for a wrong mode or flushes a full buffer, and takes
        // one character. Of ten characters meeting a full buffer, one goes this way and nine are
        // copied below.
        if (mode_ != Mode::Output || end_ == buffer_.size()) {
            WriteAfterBuffer(text.front());
            text.remove_prefix(1);
            continue;
        }
        const std::size_t length = std::min(text.size(), buffer_.size() - end_);
        std::memcpy(buffer_.data() + end_, text.data(), length);
        end_ += length;
        text.remove_prefix(length);
    }
}

void TextFile::Erase() {
    if (IsOpen()) {
        throw EInOutError(kAccessDenied);
    }
    // unlink asks for write permission on the directory and not on the file, so it would delete a
    // read-only file.
    if (IsReadOnlyFile(path_)) {
        throw EInOutError(kAccessDenied);
    }
    if (::unlink(path_.c_str()) != 0) {
        raiseErrno();
    }
}

void TextFile::Rename(const std::string& newPath) {
    if (IsOpen()) {
        throw EInOutError(kAccessDenied);
    }
    struct stat status {};
    // rename would silently replace an existing file. lstat also finds a symbolic link whose
    // target is missing.
    if (::lstat(newPath.c_str(), &status) == 0) {
        throw EInOutError(kAccessDenied);
    }
    if (::rename(path_.c_str(), newPath.c_str()) != 0) {
        raiseErrno();
    }
    path_ = newPath;
}

// Overwrites the buffer from the start, so it may be called only when next_ has reached end_.
bool TextFile::Fill() {
    // The end is remembered, so a terminal or pipe is not read again after it.
    if (atEnd_) {
        return false;
    }
    for (;;) {
        const ssize_t count = ::read(descriptor_, buffer_.data(), buffer_.size());
        if (count > 0) {
            next_ = 0;
            end_ = static_cast<std::size_t>(count);
            return true;
        }
        if (count == 0) {
            atEnd_ = true;
            next_ = end_ = 0;
            return false;
        }
        // A read interrupted by a signal is tried again.
        if (errno != EINTR) {
            raiseErrno();
        }
    }
}

void TextFile::Flush() {
    std::size_t written = 0;
    while (written < end_) {
        // The system may take only part of the bytes, so the next round goes on after them.
        const ssize_t count = ::write(descriptor_, buffer_.data() + written, end_ - written);
        if (count > 0) {
            written += static_cast<std::size_t>(count);
        } else if (count == 0) {
            end_ = 0;
            throw EInOutError(kDiskFull);
        } else if (errno != EINTR) {
            const int error = errno;
            // The pending bytes are given up, or the destructor would try to write them again.
            end_ = 0;
            throw EInOutError::FromErrno(error);
        }
    }
    end_ = 0;
}

void TextFile::RequireMode(Mode mode, int errorCode) const {
    // A closed file matches neither direction, so it gets the same error as one open the other
    // way.
    if (mode_ != mode) {
        throw EInOutError(errorCode);
    }
}

void TextFile::CloseDescriptor() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
    descriptor_ = -1;
    mode_ = Mode::Closed;
}

void AssignFile(TextFile& file, std::string path) {
    file.Assign(std::move(path));
}
void Reset(TextFile& file) {
    file.Reset();
}
void Rewrite(TextFile& file) {
    file.Rewrite();
}
void CloseFile(TextFile& file) {
    file.Close();
}
bool Eof(TextFile& file) {
    return file.Eof();
}
char Read(TextFile& file) {
    return file.Read();
}
void Write(TextFile& file, std::string_view text) {
    file.Write(text);
}
void Erase(TextFile& file) {
    file.Erase();
}
void Rename(TextFile& file, const std::string& newPath) {
    file.Rename(newPath);
}

}  // namespace vcl
