#include "data/diskio.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

namespace rentora {

int diskio::open(const std::string& path, int flags, mode_t mode) { return ::open(path.c_str(), flags, mode); }

ssize_t diskio::read(int fd, void* buffer, std::size_t size) { return ::read(fd, buffer, size); }

ssize_t diskio::write(int fd, const void* buffer, std::size_t size) { return ::write(fd, buffer, size); }

int diskio::fsync(int fd) { return ::fsync(fd); }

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

diskio& diskio::system() {
    static diskio real;
    return real;
}

std::string localtime_text(const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char out[64];
    return std::string(out, std::strftime(out, sizeof out, format, &local));
}

std::filesystem::path datedname(const std::filesystem::path& file, const std::string& stamp) {
    std::error_code ec;
    std::filesystem::path dated = file.string() + "." + stamp + ".bak";
    for (int n = 2; std::filesystem::exists(dated, ec) || std::filesystem::exists(dated.string() + "-journal", ec);
         ++n) {
        dated = file.string() + "." + stamp + "-" + std::to_string(n) + ".bak";
    }
    return dated;
}

}  // namespace rentora
