/*
 * Runs one operand at a time through a shared rewriter and reduces the result to an outcome. Run
 * picks the route from the options, the route opens the input and hands its stream to the
 * rewriter, and the number of insertions decides between changed and unchanged. Output meant for a
 * regular file goes to a temporary registered for removal on signals, and is committed only after
 * the whole rewrite has succeeded. Helpers report trouble by throwing, and Run turns those
 * exceptions into a message and a failed outcome.
 */
#include "FileJobs.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <vector>

#include "SignalCleanup.h"
#include "files/Replacement.h"
#include "files/WriteAll.h"

namespace hpglfix {
namespace {

constexpr Stream kStandardOutput{1, "standard output"};
constexpr std::string_view kStandardInputName = "standard input";

// A failure of one operand, with its message.
class OperandError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// With "read", "a.plt" and ENOENT the message is "cannot read a.plt: No such file or directory".
[[noreturn]] void Fail(const std::string& action, const std::string& name, int error) {
    throw OperandError("cannot " + action + " " + name + ": " + std::strerror(error));
}

// A file really called "-" can still be reached as "./-".
bool IsStandardInput(const std::string& operand) {
    return operand == "-";
}

// An open input, closed at the end; standard input stays open.
class Input {
public:
    explicit Input(const std::string& operand) {
        if (IsStandardInput(operand)) {
            stream_ = {0, kStandardInputName};
            return;
        }
        // A FIFO or a terminal must not block the open, nor become the controlling terminal.
        const int fd = ::open(operand.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) {
            Fail("read", operand, errno);
        }
        // The stream's name is a view of the operand, so the operand must outlive this object.
        // Non-blocking mode served the open alone; it is cleared again because a read without data
        // would otherwise fail with EAGAIN instead of waiting.
        stream_ = {fd, operand};
        owned_ = true;
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
    // A copy would close the same descriptor a second time.
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;
    ~Input() {
        if (owned_) {
            ::close(stream_.fd);
        }
    }

    Stream stream() const { return stream_; }

    // Asks the open descriptor, not the path, so the answer is about the very file being read even
    // if the name has since moved to another.
    struct stat Status() const {
        struct stat status {};
        if (::fstat(stream_.fd, &status) != 0) {
            Fail("read", std::string(stream_.name), errno);
        }
        return status;
    }

    // Needs a seekable input: on a pipe lseek fails and the operand with it.
    void Rewind() const {
        if (::lseek(stream_.fd, 0, SEEK_SET) != 0) {
            Fail("read", std::string(stream_.name), errno);
        }
    }

private:
    Stream stream_{};
    bool owned_ = false;
};

// The file a path names, through any symbolic links, so that a link keeps pointing at the
// rewritten file instead of being replaced by it.
std::string FileBehind(const std::string& path) {
    struct stat status {};
    // lstat looks at the link itself, where stat would follow it. A path that does not exist comes
    // back unchanged, but a link to nothing fails in realpath below.
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
        return path;
    }
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) {
        Fail("read", path, errno);
    }
    return resolved;
}

// stat follows links, so a link to a regular file counts as regular.
bool IsOrdinaryOrMissing(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode);
}

// The original keeps its inode, and so its times, under the backup's name. Where the file
// system has no hard links, the original is copied.
void KeepBackup(const Input& input, const std::string& file, const std::string& backup) {
    try {
        files::LinkReplacing(file, backup);
        return;
    } catch (const std::system_error& error) {
        const int reason = error.code().value();
        // These errors mean that this file cannot get another hard link, which a copy gets around.
        // Any other, such as a full disk, ends the operand.
        if (reason != EPERM && reason != EMLINK && reason != ENOTSUP) {
            Fail("keep the original as", backup, reason);
        }
    }
    files::Replacement copy(backup);
    const RegisteredTemporary registered(copy.temporary());
    // The rewrite has left the descriptor at the end of the input, so without this the backup
    // would be empty.
    input.Rewind();
    std::vector<char> buffer(kChunkSize);
    for (;;) {
        const ssize_t got = ::read(input.stream().fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            Fail("read", file, errno);
        }
        if (got == 0) {
            break;
        }
        copy.write({buffer.data(), static_cast<std::size_t>(got)});
    }
    // Reached only at the end of the input; a failed read or write throws before it.
    copy.commit();
}

std::uint64_t ReplaceWith(StreamRewriter& rewriter, Stream in, const std::string& output) {
    try {
        files::Replacement replacement(FileBehind(output));
        const RegisteredTemporary registered(replacement.temporary());
        // The stream carries the path the user gave, so an error names that and not the temporary.
        const std::uint64_t inserted = rewriter.Rewrite(in, {replacement.descriptor(), output});
        replacement.commit();
        return inserted;
    } catch (const std::system_error& error) {
        Fail("write", output, error.code().value());
    }
}

// A device, a FIFO or a socket is written to as it is: replacing it would leave a regular file
// in its place (and /dev/null one that fills up).
std::uint64_t WriteInto(StreamRewriter& rewriter, Stream in, const std::string& output) {
    // Closes the descriptor also when the rewrite throws. There is no O_CREAT, as the caller has
    // found the path to exist, and opening a FIFO waits here for its reader.
    struct Descriptor {
        const int fd;
        ~Descriptor() { ::close(fd); }
    } const out{::open(output.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY)};
    if (out.fd < 0) {
        Fail("write", output, errno);
    }
    return rewriter.Rewrite(in, {out.fd, output});
}

}  // namespace

Outcome FileJobs::Run(const std::string& operand) {
    try {
        // Checking comes first, so with both options set the output is not written.
        if (options_.check) {
            return Check(operand);
        }
        if (options_.output) {
            return RewriteTo(operand, *options_.output);
        }
        return IsStandardInput(operand) ? Filter(operand) : RewriteInPlace(operand);
    } catch (const OperandError& error) {
        std::fprintf(stderr, "hpglfix: %s\n", error.what());
    } catch (const StreamError& error) {
        std::fprintf(stderr, "hpglfix: %s\n", error.what());
    } catch (const files::WriteError& error) {
        std::fprintf(stderr, "hpglfix: %s\n", error.what());
    }
    return Outcome::Failed;
}

Outcome FileJobs::Filter(const std::string& operand) {
    const Input input(operand);
    const std::uint64_t inserted = rewriter_.Rewrite(input.stream(), kStandardOutput);
    Tell(operand, inserted, "PUPD inserted");
    // The input has been copied to standard output in either case; the outcome tells only whether
    // it gained anything.
    return inserted > 0 ? Outcome::Changed : Outcome::Unchanged;
}

Outcome FileJobs::Check(const std::string& operand) {
    const Input input(operand);
    // One hit settles the outcome, so the full count is made only when Tell will print it.
    const std::uint64_t inserted = rewriter_.CountReplacements(
        input.stream(), options_.verbose ? Count::All : Count::UpToTheFirst);
    Tell(operand, inserted, "PUPD to insert");
    if (inserted == 0) {
        return Outcome::Unchanged;
    }
    std::printf("%s\n", operand.c_str());
    // Keeps the names in step with the messages on standard error when both go to the same place.
    std::fflush(stdout);
    return Outcome::Changed;
}

Outcome FileJobs::RewriteTo(const std::string& operand, const std::string& output) {
    const Input input(operand);
    // Unlike a rewrite in place, this writes the output even when nothing is inserted.
    const std::uint64_t inserted = IsOrdinaryOrMissing(output)
                                       ? ReplaceWith(rewriter_, input.stream(), output)
                                       : WriteInto(rewriter_, input.stream(), output);
    Tell(operand, inserted, "PUPD inserted");
    return inserted > 0 ? Outcome::Changed : Outcome::Unchanged;
}

// The file is read once up to its first comma to be replaced; only when there is one is it
// read again from the start and replaced.
Outcome FileJobs::RewriteInPlace(const std::string& file) {
    const std::string target = FileBehind(file);
    const Input input(file);
    if (!S_ISREG(input.Status().st_mode)) {
        throw OperandError("cannot rewrite " + file + " in place: not a regular file");
    }
    // Putting a new file under an old name needs write permission on the directory alone, so a
    // read-only file would be replaced without this check. AT_EACCESS tests the effective user, as
    // an open would.
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
        Fail("replace", file, errno);
    }
    if (rewriter_.CountReplacements(input.stream(), Count::UpToTheFirst) == 0) {
        Tell(file, 0, "PUPD inserted");
        return Outcome::Unchanged;
    }
    // The first pass stopped after the chunk with the first hit, and the rewrite starts at the
    // current position, so everything before it would be lost.
    input.Rewind();
    std::uint64_t inserted = 0;
    try {
        files::Replacement replacement(target);
        const RegisteredTemporary registered(replacement.temporary());
        inserted = rewriter_.Rewrite(input.stream(), {replacement.descriptor(), file});
        // The backup must come before the commit, while the target's name still leads to the
        // original; if it fails, the original stays in place. The suffix is added to the resolved
        // path: for a link to "plots/a.plt" and ".bak", the backup is "plots/a.plt.bak".
        if (options_.suffix) {
            KeepBackup(input, target, target + *options_.suffix);
        }
        replacement.commit();
    } catch (const files::WriteError&) {
        throw;  // It says which write failed.
    } catch (const std::system_error& error) {
        Fail("replace", file, error.code().value());
    }
    Tell(file, inserted, "PUPD inserted");
    // The first pass found at least one comma to replace, so the count needs no test here.
    return Outcome::Changed;
}

// Standard error keeps these lines out of the plot data that Filter sends to standard output.
void FileJobs::Tell(const std::string& name, std::uint64_t inserted, const char* what) const {
    if (options_.verbose) {
        std::fprintf(stderr, "hpglfix: %s: %llu %s\n", name.c_str(),
                     static_cast<unsigned long long>(inserted), what);
    }
}

}  // namespace hpglfix
