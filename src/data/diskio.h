#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>

namespace rentora {

// The file-system calls with which the program puts files in place (copies of
// the database, the setting file, a new cd.mdb), one virtual each, so that a
// test can let any one of them fail or watch them reach the disc. Each returns
// what the POSIX call returns and leaves errno set on failure.
class diskio {
public:
    virtual ~diskio() = default;
    virtual int open(const std::string& path, int flags, mode_t mode);
    virtual ssize_t read(int fd, void* buffer, std::size_t size);
    virtual ssize_t write(int fd, const void* buffer, std::size_t size);
    virtual int fsync(int fd);
    // Starts the disc writing a range already written, without waiting for
    // it: a long copy then never piles up dirty pages for its last fsync to
    // wait on. Its errors are the fsync's to report.
    virtual void writeback(int fd, off_t from, off_t length);
    virtual int close(int fd);
    virtual int rename(const std::string& from, const std::string& to);
    virtual int link(const std::string& from, const std::string& to);
    virtual int unlink(const std::string& path);

    // The real calls.
    static diskio& system();
};

// Makes the names in a folder durable after a rename, link or removal. A
// folder that cannot be synced still holds the new name, so there is nothing
// to undo then.
void syncfolder(diskio& io, const std::string& folder);

// A small file replaced whole: `text` written to `temp` (made for its owner
// only; `exclusive` refuses a name that is there), synced, then renamed over
// `target`. The caller syncs the folder. On failure the temporary file is
// gone and `err` is the errno of the step that failed; `opened` tells
// whether the temporary file could be made at all.
struct wholewrite {
    int err = 0;
    bool opened = true;
};
wholewrite write_whole(diskio& io, const std::string& temp, const std::string& target, const std::string& text,
                       bool exclusive);

// The local date and time in a strftime format: "%Y%m%d-%H%M%S" names dated
// copies, "%Y-%m-%d" is today.
std::string localtime_text(const char* format);

// The name `file` (cd.mdb) is kept under when it is replaced:
// cd.mdb.STAMP.bak, or cd.mdb.STAMP-2.bak and on when a copy of the same
// second, or its journal, is there already.
std::filesystem::path datedname(const std::filesystem::path& file, const std::string& stamp);

}  // namespace rentora
