/*
 * Passes file operations straight to the system and builds the replacement of a whole file on
 * them. write_whole goes through the diskio it is given, so an override sees each step: open,
 * write, fsync, close, rename. syncfolder comes after it, once the new name is in place.
 */
#include "data/diskio.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

namespace rentora {

int diskio::open(const std::string& path, int flags, mode_t mode) { return ::open(path.c_str(), flags, mode); }

ssize_t diskio::read(int fd, void* buffer, std::size_t size) { return ::read(fd, buffer, size); }

ssize_t diskio::write(int fd, const void* buffer, std::size_t size) { return ::write(fd, buffer, size); }

int diskio::fsync(int fd) { return ::fsync(fd); }

void diskio::writeback(int fd, off_t from, off_t length) { ::sync_file_range(fd, from, length, SYNC_FILE_RANGE_WRITE); }

int diskio::close(int fd) { return ::close(fd); }

int diskio::rename(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()); }

int diskio::link(const std::string& from, const std::string& to) { return ::link(from.c_str(), to.c_str()); }

int diskio::unlink(const std::string& path) { return ::unlink(path.c_str()); }

void syncfolder(diskio& io, const std::string& folder) {
    const int fd = io.open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) return;
    io.fsync(fd);
    io.close(fd);
}

wholewrite write_whole(diskio& io, const std::string& temp, const std::string& target, const std::string& text,
                       bool exclusive) {
    const int fd = io.open(temp, O_WRONLY | O_CREAT | (exclusive ? O_EXCL : O_TRUNC) | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return {errno, false};
    bool ok = true;
    // A write may take only part: of 10 bytes with 4 taken, the next call starts at byte 4 with 6
    // left. Empty text skips the loop and still replaces the target with an empty file.
    for (std::size_t done = 0; ok && done < text.size();) {
        const ssize_t n = io.write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            ok = false;
        else
            done += static_cast<std::size_t>(n);
    }
    // The sync must come before the rename, or a power cut could leave the target's name on
    // incomplete contents.
    if (ok && io.fsync(fd) != 0) ok = false;
    if (io.close(fd) != 0) ok = false;
    if (!ok || io.rename(temp, target) != 0) {
        // Saved first, since unlink may change errno.
        const int err = errno;
        io.unlink(temp);
        return {err, true};
    }
    return {};
}

diskio& diskio::system() {
    static diskio real;
    return real;
}

std::string localtime_text(const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char out[64];
    // strftime returns 0 when the result does not fit in 64 bytes, which gives an empty string.
    return std::string(out, std::strftime(out, sizeof out, format, &local));
}

std::filesystem::path datedname(const std::filesystem::path& file, const std::string& stamp) {
    std::error_code ec;
    std::filesystem::path dated = file.string() + "." + stamp + ".bak";
    // A journal left beside a free name counts as taken, since the engine could roll it back into
    // the new copy. With STAMP.bak and STAMP-2.bak-journal present, the result ends in
    // STAMP-3.bak.
    for (int n = 2; std::filesystem::exists(dated, ec) || std::filesystem::exists(dated.string() + "-journal", ec);
         ++n) {
        dated = file.string() + "." + stamp + "-" + std::to_string(n) + ".bak";
    }
    return dated;
}

}  // namespace rentora
