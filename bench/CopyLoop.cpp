// The floor that hpglfix is measured against: standard input copied to standard output by a
// plain read() and write() loop through one buffer of the size given, in bytes.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_copy_loop BUFFER-BYTES\n");
        return 2;
    }
    const std::size_t size = std::stoul(argv[1]);
    // Page-aligned as hpglfix's buffers are, so that both get the same kernel copies.
    char* buffer = static_cast<char*>(std::aligned_alloc(4096, (size + 4095) / 4096 * 4096));
    for (;;) {
        const ssize_t got = ::read(0, buffer, size);
        if (got == 0) {
            return 0;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            std::perror("bench_copy_loop: read");
            return 1;
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(1, buffer + done, static_cast<std::size_t>(got - done));
            if (put < 0 && errno != EINTR) {
                std::perror("bench_copy_loop: write");
                return 1;
            }
            done += put < 0 ? 0 : put;
        }
    }
}
