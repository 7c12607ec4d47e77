#include "data/diskio.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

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

}  // namespace rentora
