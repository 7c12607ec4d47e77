// What the automatic backup's tests share: a working file with two films, a
// backup folder, a clock that the test moves, and file calls that fail in the
// backup folder only, as a read-only or full stick does.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "autobackup/dated.h"
#include "autobackup/schedule.h"
#include "data/dbconn.h"
#include "data/settings.h"
#include "store/store.h"
#include "testdb.h"

namespace rentora::testing {

namespace fs = std::filesystem;

inline std::string slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return "<none>";
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The films of a copy anywhere, read through a store of its own; the engine's
// message when it does not open.
inline std::vector<std::string> filmsof(const fs::path& file) {
    tempfolder copy;
    fs::copy_file(file, copy.path() / "cd.mdb");
    store s(copy.path(), testdb::dbpassword, pwcost::minimum());
    std::vector<std::string> out;
    try {
        auto conn = s.connect();
        dbstmt check(*conn, "pragma integrity_check");
        if (!check.step() || check.get(0).value_or("") != "ok") return {"integrity: not ok"};
        dbstmt q(*conn, "select 影片名称 from 影片资料 order by 影片编号");
        while (q.step()) out.push_back(q.get(0).value_or("<null>"));
    } catch (const std::exception& e) {
        return {std::string("does not open: ") + e.what()};
    }
    return out;
}

// Names of the files in a folder, hidden ones too.
inline std::vector<std::string> names(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// Fails `op` ("create", "write", "fsync", "rename") with `err` for paths in `folder` only.
class stickfaults : public diskio {
public:
    stickfaults(fs::path folder, std::string op, int err) : folder_(std::move(folder)), op_(std::move(op)), err_(err) {}
    int open(const std::string& path, int flags, mode_t mode) override {
        const int fd = (flags & O_CREAT) && fails("create", path) ? -1 : diskio::open(path, flags, mode);
        if (fd >= 0 && inside(path)) mine_.push_back(fd);
        return fd;
    }
    ssize_t write(int fd, const void* b, std::size_t n) override {
        return ours(fd) && fails("write", folder_.string() + "/") ? -1 : diskio::write(fd, b, n);
    }
    int fsync(int fd) override { return ours(fd) && fails("fsync", folder_.string() + "/") ? -1 : diskio::fsync(fd); }
    int close(int fd) override {
        std::erase(mine_, fd);
        return diskio::close(fd);
    }
    int rename(const std::string& a, const std::string& b) override {
        return fails("rename", b) ? -1 : diskio::rename(a, b);
    }
    int tripped = 0;

private:
    bool inside(const std::string& path) const { return fs::path(path).parent_path() == folder_; }
    bool ours(int fd) const { return std::find(mine_.begin(), mine_.end(), fd) != mine_.end(); }
    bool fails(const char* op, const std::string& path) {
        if (op_ != op || !inside(path)) return false;
        ++tripped;
        errno = err_;
        return true;
    }
    fs::path folder_;
    std::string op_;
    int err_;
    std::vector<int> mine_;
};

class autobackups : public ::testing::Test {
protected:
    autobackups() {
        work.addfilm("001", "影片甲");
        work.addfilm("002", "影片乙");
    }
    void set(int keep, bool atstart, bool atexit, const fs::path& folder = {}) {
        backupsettings s;
        s.folder = (folder.empty() ? stick.path() : folder).string();
        s.keep = keep;
        s.atstart = atstart;
        s.atexit = atexit;
        write_backup_settings(work.folder(), s);
    }
    // One start of the program on `date` at `time`, a sale's worth of use, and its end.
    std::string session(const std::string& date, const std::string& time, diskio& io = diskio::system()) {
        work.clock.date = date;
        work.clock.time = time;
        work.clock.now = date.substr(0, 4) + date.substr(5, 2) + date.substr(8, 2) + "-" + time.substr(0, 2) +
                         time.substr(3, 2) + time.substr(6, 2);
        autobackupdesk desk(work.db(), work.clock, io);
        const std::string told = desk.atstart();
        desk.atexit({});
        last = desk.status();
        return told;
    }
    std::vector<std::string> copies() const {
        std::vector<std::string> out;
        for (const auto& c : dated_copies(stick.path())) out.push_back(c.file.filename().string());
        return out;
    }

    testdb work;
    tempfolder stick;
    std::string last;  // the status bar's text at the end of the last session
    const std::vector<std::string> films{"影片甲", "影片乙"};
};

}  // namespace rentora::testing
