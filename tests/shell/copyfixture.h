// What the backup and restore tests share: a working file with two films, a
// target folder, and file calls that fail on demand.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string_view>

#include "shell/backup.h"
#include "store/dblink.h"
#include "testdb.h"

namespace rentora {

namespace fs = std::filesystem;
using testing::tempfolder;
using testing::testdb;

inline std::string slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return "<none>";
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void put(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Files a copy leaves behind under its hidden names.
inline std::vector<std::string> hidden(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) {
        if (e.path().filename().string().front() == '.') out.push_back(e.path().filename().string());
    }
    return out;
}

// The first column of a query on a cd.mdb anywhere, read through a store of its own.
inline std::vector<std::string> rowsof(const fs::path& file,
                                       const std::string& sql = "select 影片名称 from 影片资料 order by 影片编号") {
    tempfolder copy;
    fs::copy_file(file, copy.path() / "cd.mdb");
    store s(copy.path(), testdb::dbpassword, pwcost::minimum());
    auto conn = s.connect();
    dbstmt q(*conn, sql);
    std::vector<std::string> out;
    while (q.step()) out.push_back(q.get(0).value_or("<null>"));
    return out;
}

// Makes every call for which `failing` says so fail with `err`.
class faultyio : public diskio {
public:
    std::function<bool(std::string_view)> failing;
    int err = EIO;
    int tripped = 0;

    int open(const std::string& path, int flags, mode_t mode) override {
        const bool folder = (flags & O_DIRECTORY) != 0;
        if (fails(folder ? "openfolder" : (flags & O_CREAT) != 0 ? "create" : "open")) return -1;
        return diskio::open(path, flags, mode);
    }
    ssize_t read(int fd, void* b, std::size_t n) override { return fails("read") ? -1 : diskio::read(fd, b, n); }
    ssize_t write(int fd, const void* b, std::size_t n) override {
        return fails("write") ? -1 : diskio::write(fd, b, n);
    }
    int fsync(int fd) override { return fails("fsync") ? -1 : diskio::fsync(fd); }
    int close(int fd) override {
        diskio::close(fd);
        return fails("close") ? -1 : 0;
    }
    int rename(const std::string& a, const std::string& b) override {
        return fails("rename") ? -1 : diskio::rename(a, b);
    }
    int link(const std::string& a, const std::string& b) override { return fails("link") ? -1 : diskio::link(a, b); }

private:
    bool fails(std::string_view op) {
        if (!failing || !failing(op)) return false;
        ++tripped;
        errno = err;
        return true;
    }
};

class backups : public ::testing::Test {
protected:
    backups() {
        work.addfilm("001", "影片甲");
        work.addfilm("002", "影片乙");
    }
    bool backup(const std::string& folder, diskio& io = diskio::system()) {
        work.folders.answers.push_back(folder);
        return dbcopy(work.ctx(), io).backup();
    }
    bool restore(const std::string& folder, diskio& io = diskio::system()) {
        work.folders.answers.push_back(folder);
        return dbcopy(work.ctx(), io).restore();
    }
    // The replaced file's dated name, at the test clock's time.
    fs::path bak() const { return work.folder() / "cd.mdb.20261222-101500.bak"; }

    testdb work;
    tempfolder target;
};

}  // namespace rentora
