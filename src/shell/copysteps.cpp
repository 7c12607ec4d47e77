#include "shell/copysteps.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <regex>
#include <vector>

#include "base/syswords.h"
#include "data/dberror.h"
#include "store/filebytes.h"
#include "store/schema.h"
#include "store/store.h"

namespace rentora::copysteps {

namespace fs = std::filesystem;

namespace {

// A copy is sent to the disc as it goes, without waiting at each step, so
// that its one sync at the end does not hold on for as long as the whole file
// takes to reach the disc.
constexpr std::uint64_t syncstep = 16 << 20;

// Copies at most `total` bytes of the open `in` into the open new file
// `out`, syncs `out` and closes both.
outcome fillfrom(diskio& io, int in, std::uint64_t total, int out, const copyprogress& progress) {
    outcome result;
    {
        std::uint64_t done = 0;
        std::vector<char> buffer(1 << 20);
        while (!result) {
            if (progress && !progress(done, total)) {
                result = failure{false, ECANCELED};
                break;
            }
            const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), total - done));
            if (want == 0) break;
            const ssize_t got = io.read(in, buffer.data(), want);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) result = readfail();
            if (got <= 0) break;
            for (ssize_t at = 0; at < got && !result;) {
                const ssize_t put = io.write(out, buffer.data() + at, static_cast<std::size_t>(got - at));
                if (put < 0 && errno == EINTR) continue;
                if (put == 0) errno = ENOSPC;
                if (put <= 0)
                    result = writefail();
                else
                    at += put;
            }
            if (!result) done += static_cast<std::uint64_t>(got);
            if (!result && done % syncstep == 0) io.writeback(out, static_cast<off_t>(done - syncstep), syncstep);
        }
        if (!result && progress) progress(done, total);  // the whole copy is done; too late to cancel
        io.close(in);                                    // only read from, so its close reports nothing of worth
    }
    if (!result && io.fsync(out) != 0) result = writefail();
    if (io.close(out) != 0 && !result) result = writefail();
    return result;
}

}  // namespace

// Both of these must run straight after the failing call, before another call can change errno.
outcome readfail() { return failure{false, errno}; }
outcome writefail() { return failure{true, errno}; }

fs::path tempname(const fs::path& target, const char* tag) {
    static std::atomic<unsigned> serial{0};
    // The process number and the serial keep names apart: process 41 asking first for cd.mdb with
    // the tag old gets .cd.mdb.old-41-0. Staying in the target's folder lets a later rename work
    // within one file system.
    return target.parent_path() / ("." + target.filename().string() + "." + tag + "-" + std::to_string(getpid()) + "-" +
                                   std::to_string(serial++));
}

int opensource(diskio& io, const fs::path& file, std::uint64_t& size) {
    // Never blocking (a FIFO opens and reads nothing) and never following a
    // link at the last step, so that what is checked below is what was named.
    const int fd = io.open(file.string(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        io.close(fd);
        errno = EINVAL;
        return -1;
    }
    size = static_cast<std::uint64_t>(st.st_size);
    return fd;
}

outcome stagefrom(diskio& io, int in, std::uint64_t size, const fs::path& target, fs::path& temp,
                  const copyprogress& progress) {
    int fd = -1;
    for (int tries = 0; fd < 0 && tries < 100; ++tries) {
        temp = tempname(target, "partial");
        fd = io.open(temp.string(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, privatemode);
        if (fd < 0 && errno != EEXIST) {
            const outcome f = writefail();
            io.close(in);
            return f;
        }
    }
    if (fd < 0) {
        const outcome f = writefail();
        io.close(in);
        return f;
    }
    outcome result = fillfrom(io, in, size, fd, progress);
    if (result) io.unlink(temp.string());
    return result;
}

outcome keepaside(diskio& io, const fs::path& working, fs::path& kept) {
    for (int tries = 0; tries < 100; ++tries) {
        kept = tempname(working, "old");
        if (io.link(working.string(), kept.string()) == 0) {
            // A file of an older install may be readable by all; its kept copy is not.
            ::chmod(kept.c_str(), privatemode);
            return std::nullopt;
        }
        if (errno != EEXIST) break;
    }
    // Where the file system has no links, a copy read through the engine's
    // own file: a descriptor of the program's, closed, would drop the locks
    // the engine holds on the working file.
    int fd = -1;
    for (int tries = 0; fd < 0 && tries < 100; ++tries) {
        kept = tempname(working, "old");
        fd = io.open(kept.string(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, privatemode);
        if (fd < 0 && errno != EEXIST) return writefail();
    }
    if (fd < 0) return writefail();
    outcome result;
    const bool read = read_through_engine(working, [&](const char* bytes, std::size_t n) {
        while (n > 0) {
            const ssize_t put = io.write(fd, bytes, n);
            if (put < 0 && errno == EINTR) continue;
            if (put == 0) errno = ENOSPC;
            if (put <= 0) {
                result = writefail();
                return false;
            }
            bytes += put;
            n -= static_cast<std::size_t>(put);
        }
        return true;
    });
    if (!result && !read) result = readfail();
    if (!result && io.fsync(fd) != 0) result = writefail();
    if (io.close(fd) != 0 && !result) result = writefail();
    if (result) io.unlink(kept.string());
    return result;
}

std::string reason(const failure& f, const std::string& folder, const std::string& file) {
    switch (cause_of(f.err)) {
        case syscause::denied:
            if (!f.writing) return "没有读取" + file + " 的权限";
            break;
        case syscause::missing:
        case syscause::notfolder:
            return f.writing ? folder_words(f.err, folder) + "或不是文件夹" : "找不到" + file;
        case syscause::isfolder:
            return folder + "中已有名为 cd.mdb 的文件夹";
        case syscause::busy:
            return file + " 正在使用中";
        case syscause::diskio:
        case syscause::cancelled:
            return system_words(f.err);
        default:
            break;
    }
    const std::string said = folder_words(f.err, folder);
    if (!said.empty()) return said;
    return std::string(f.writing ? "写入" : "读取") + "文件时出错（错误代码 " + std::to_string(f.err) + "）";
}

std::string unfit(const dberror& e) {
    switch (e.what_kind()) {
        case dberror::kind::busy:
            return "数据库文件 cd.mdb 正在被其他程序写入，请稍后再备份";
        case dberror::kind::wrongkey:
            return "数据库文件 cd.mdb 与本系统的数据库密码不符";
        case dberror::kind::missing:
            return "程序文件夹中找不到数据库文件 cd.mdb";
        case dberror::kind::oldfile:
            return "数据库文件 cd.mdb 是 Access 格式的数据库文件，请先用“rentora-db import”转换它";
        case dberror::kind::notadb:
            return "数据库文件 cd.mdb 不是本系统的数据库文件";
        default:
            break;
    }
    return "无法读取数据库文件 cd.mdb";
}

bool opens_as_ours(store& keys, const fs::path& file, std::string* why) {
    try {
        // A refused file is an answer here, not an error: the dberror becomes text in why, which
        // must not be null.
        auto conn = keys.connect(file);
        return check_schema(*conn, why);
    } catch (const dberror& e) {
        *why = describe(e);
        return false;
    }
}

std::vector<fs::path> datedcopies(const fs::path& folder) {
    static const std::regex dated(R"(cd\.mdb\.\d{8}-\d{6}(-\d+)?\.bak)");
    std::vector<fs::path> out;
    std::error_code ec;
    // A folder that cannot be opened gives an empty list.
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        if (std::regex_match(e.path().filename().string(), dated)) out.push_back(e.path());
    }
    // By time, then by the number a second copy of the same second took.
    const auto order = [](const fs::path& p) {
        const std::string name = p.filename().string();
        // The prefix takes 7 characters, so the stamp is the 15 from offset 7. Its own dash is at
        // 15, and the search from 16 finds only the dash before a copy number.
        const std::string stamp = name.substr(7, 15);
        const auto dash = name.find('-', 7 + 9);
        // A name without a number counts as 1, so within one second -3 comes before -2 and the
        // plain name last.
        const int n = dash == std::string::npos ? 1 : std::stoi(name.substr(dash + 1));
        return std::make_pair(stamp, n);
    };
    // Stamps have a fixed width, so their order as text is their order in time.
    std::sort(out.begin(), out.end(), [&](const fs::path& a, const fs::path& b) { return order(a) > order(b); });
    return out;
}

}  // namespace rentora::copysteps
