#pragma once

// Buffered text files. A file's text is its bytes up to its physical end or up to the first
// Ctrl-Z (26), whichever comes first; nothing is translated. Every failed operation raises
// EInOutError at once. Reading or writing a character is inline and touches the system only
// when the buffer runs empty or full.

#include <cstddef>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace vcl {

namespace detail {

// The kernel copies a file's pages into a buffer that starts on a page at full speed, and
// into one that starts elsewhere several times slower on some processors.
template <class T>
struct PageAligned {
    using value_type = T;
    static constexpr std::align_val_t kPage{4096};

    PageAligned() = default;
    template <class U>
    explicit PageAligned(const PageAligned<U>&) {}
    T* allocate(std::size_t count) {
        return static_cast<T*>(::operator new(count * sizeof(T), kPage));
    }
    void deallocate(T* memory, std::size_t) { ::operator delete(memory, kPage); }
    bool operator==(const PageAligned&) const = default;
};

}  // namespace detail

class TextFile {
public:
    static constexpr char kEndOfText = 26;

    TextFile() = default;
    explicit TextFile(std::string path) : path_(std::move(path)) {}
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;
    // Writes out what is still buffered and closes, without raising.
    ~TextFile();

    void Assign(std::string path);
    const std::string& Path() const { return path_; }
    bool IsOpen() const { return mode_ != Mode::Closed; }

    // Opens the file for reading; a folder or other non-file is refused as access denied.
    void Reset();
    // Creates the file or empties it, for writing. A read-only file (no write permission bit
    // at all) is refused as access denied, whoever runs the program.
    void Rewrite();
    // Writes out what is buffered and closes. A file open for writing reaches the disk first,
    // so what it holds survives a power loss once Close has returned.
    void Close();

    bool Eof() {
        if (mode_ == Mode::Input && next_ < end_) {
            return buffer_[next_] == kEndOfText;
        }
        return EofAfterBuffer();
    }
    // The next character of the text; at its end, Ctrl-Z.
    char Read() {
        if (mode_ == Mode::Input && next_ < end_ && buffer_[next_] != kEndOfText) {
            return buffer_[next_++];
        }
        return ReadAfterBuffer();
    }
    // The next characters of the text where they lie in the file's buffer, which is filled
    // first when it is empty: the rest of the buffer up to the first Ctrl-Z. Empty at the end
    // of the text. The view holds until the next operation on the file.
    std::string_view ReadBuffered();
    // The same for the next bytes of the file as they are, Ctrl-Z included, up to the physical
    // end. This is how the bytes behind the text are reached.
    std::string_view ReadBufferedBytes();
    void Write(char c) {
        if (mode_ == Mode::Output && end_ < buffer_.size()) {
            buffer_[end_++] = c;
            return;
        }
        WriteAfterBuffer(c);
    }
    void Write(std::string_view text);

    // The assigned file, which must be closed. A read-only file is refused as access denied.
    void Erase();
    // Gives the assigned, closed file a new path, which then is the assigned one; refused as
    // access denied when something exists under the new path.
    void Rename(const std::string& newPath);

private:
    enum class Mode { Closed, Input, Output };
    enum class Until { EndOfText, PhysicalEnd };

    bool EofAfterBuffer();
    char ReadAfterBuffer();
    void WriteAfterBuffer(char c);
    std::string_view ReadBlock(Until until);
    // False at the physical end.
    bool Fill();
    void Flush();
    void RequireMode(Mode mode, int errorCode) const;
    void CloseDescriptor();

    std::string path_;
    Mode mode_ = Mode::Closed;
    int descriptor_ = -1;
    bool atEnd_ = false;
    std::vector<char, detail::PageAligned<char>> buffer_;
    std::size_t next_ = 0;
    std::size_t end_ = 0;
};

void AssignFile(TextFile& file, std::string path);
void Reset(TextFile& file);
void Rewrite(TextFile& file);
void CloseFile(TextFile& file);
bool Eof(TextFile& file);
char Read(TextFile& file);
void Write(TextFile& file, std::string_view text);
void Erase(TextFile& file);
void Rename(TextFile& file, const std::string& newPath);

}  // namespace vcl
