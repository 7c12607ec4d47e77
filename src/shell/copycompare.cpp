/*
 * Compares two files in blocks of 1 MiB and stops at the first difference. readfull gathers short
 * reads into whole blocks, so both files stay at the same offset, and same_bytes turns each pair
 * of blocks into an answer or goes on.
 */
#include "shell/copycompare.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace rentora {

namespace {

// Fills `buffer` as far as the file goes; the bytes read, or -1.
ssize_t readfull(diskio& io, int fd, char* buffer, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = io.read(fd, buffer + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        // End of file is the one way to a count below size without an error.
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

}  // namespace

std::optional<bool> same_bytes(diskio& io, const std::filesystem::path& copy, const std::filesystem::path& source,
                               const std::function<bool(std::uint64_t done)>& told) {
    const int a = io.open(copy.string(), O_RDONLY | O_CLOEXEC, 0);
    if (a < 0) return std::nullopt;
    const int b = io.open(source.string(), O_RDONLY | O_CLOEXEC, 0);
    if (b < 0) {
        // close may overwrite errno, so the failed open's code is carried across it.
        const int err = errno;
        io.close(a);
        errno = err;
        return std::nullopt;
    }
    constexpr std::size_t step = 1 << 20;
    std::vector<char> mine(step), theirs(step);
    std::uint64_t done = 0;
    std::optional<bool> out;
    int err = 0;
    for (;;) {
        if (told && !told(done)) {
            err = ECANCELED;
            break;
        }
        const ssize_t x = readfull(io, a, mine.data(), step);
        // After a failed first read the second is skipped, so errno still belongs to the failure.
        const ssize_t y = x < 0 ? -1 : readfull(io, b, theirs.data(), step);
        if (x < 0 || y < 0) {
            err = errno;
            break;
        }
        // Unequal counts mean one file ended sooner; testing them first keeps memcmp to bytes that
        // both blocks hold.
        if (x != y || std::memcmp(mine.data(), theirs.data(), static_cast<std::size_t>(x)) != 0) {
            out = false;
            break;
        }
        // Both files ended together, so two empty files are the same.
        if (x == 0) {
            out = true;
            break;
        }
        done += static_cast<std::uint64_t>(x);
    }
    io.close(a);
    io.close(b);
    if (!out) errno = err;
    return out;
}

}  // namespace rentora
