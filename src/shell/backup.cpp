#include "shell/backup.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "data/dbconn.h"
#include "data/dberror.h"
#include "data/schema.h"
#include "data/store.h"
#include "shell/ports.h"

namespace rentora {

namespace fs = std::filesystem;

namespace {

constexpr const char* dbname = "cd.mdb";

// Where a copy failed, on the side it reads or the side it writes, and why.
struct failure {
    bool writing;
    int err;
};
using outcome = std::optional<failure>;

outcome readfail() { return failure{false, errno}; }
// The person stopped the copy.
outcome stopped() { return failure{true, ECANCELED}; }
outcome writefail() { return failure{true, errno}; }

// A hidden name of its own beside `target`, for a file that is not in place yet.
fs::path tempname(const fs::path& target, const char* tag) {
    static std::atomic<unsigned> serial{0};
    return target.parent_path() / ("." + target.filename().string() + "." + tag + "-" + std::to_string(getpid()) +
                                   "-" + std::to_string(serial++));
}

mode_t modeof(const fs::path& file, mode_t otherwise) {
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 0777;
    return otherwise;
}

// Makes a rename durable. A folder that cannot be synced still holds the
// renamed file, so there is nothing to undo then.
void syncfolder(diskio& io, const fs::path& folder) {
    const int fd = io.open(folder.string(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) return;
    io.fsync(fd);
    io.close(fd);
}

constexpr std::uint64_t syncstep = 16 << 20;

// Runs `work` beside the caller's thread when someone is to be told of its
// progress, telling them from the caller's thread (where the windows are)
// until it is done: the copy's reads, writes and syncs, and the rename over
// an older file, which frees all of its room on the disc, never hold up the
// event loop. A stop is passed on to the work at its next step.
template <class F>
auto offloop(const copyprogress& progress, F work) {
    if (!progress) return work(copyprogress());
    std::atomic<std::uint64_t> done{0}, total{0};
    std::atomic<bool> stop{false};
    auto result = std::async(std::launch::async, [&] {
        return work(copyprogress([&](std::uint64_t d, std::uint64_t t) {
            done = d;
            total = t;
            return !stop.load();
        }));
    });
    while (result.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
        if (!progress(done, total)) stop = true;
    }
    return result.get();
}

// Copies `from` into the open new file `out`, syncs it and closes it.
outcome fill(diskio& io, const fs::path& from, int out, const copyprogress& progress) {
    outcome result;
    const int in = io.open(from.string(), O_RDONLY | O_CLOEXEC, 0);
    if (in < 0) {
        result = readfail();
    } else {
        std::error_code ec;
        const std::uint64_t total = fs::file_size(from, ec);
        std::uint64_t written = 0;
        std::vector<char> buffer(1 << 20);
        while (!result) {
            if (progress && !progress(written, total)) {
                result = stopped();
                break;
            }
            const ssize_t got = io.read(in, buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) result = readfail();
            if (got <= 0) break;
            for (ssize_t done = 0; done < got && !result;) {
                const ssize_t put = io.write(out, buffer.data() + done, static_cast<std::size_t>(got - done));
                if (put < 0 && errno == EINTR) continue;
                if (put == 0) errno = ENOSPC;
                if (put <= 0) result = writefail();
                else done += put;
            }
            written += static_cast<std::uint64_t>(got);
            // Synced as it goes, so that the final sync does not hold the
            // program for as long as the whole file takes to reach the disc.
            if (!result && written % syncstep == 0 && io.fsync(out) != 0) result = writefail();
        }
        io.close(in);  // only read from, so its close reports nothing of worth
    }
    if (!result && io.fsync(out) != 0) result = writefail();
    if (io.close(out) != 0 && !result) result = writefail();
    return result;
}

// A complete, synced copy of `from` under a hidden name beside `target`.
outcome stage(diskio& io, const fs::path& from, const fs::path& target, mode_t mode, fs::path& temp,
              const copyprogress& progress = {}) {
    int fd = -1;
    for (int tries = 0; fd < 0 && tries < 100; ++tries) {
        temp = tempname(target, "partial");
        fd = io.open(temp.string(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST) return writefail();
    }
    if (fd < 0) return writefail();
    outcome result = fill(io, from, fd, progress);
    if (result) io.unlink(temp.string());
    return result;
}

// The working file under a hidden second name, so that it outlives the swap:
// a hard link costs nothing; where the file system has none, a copy.
outcome keepaside(diskio& io, const fs::path& working, fs::path& kept) {
    for (int tries = 0; tries < 100; ++tries) {
        kept = tempname(working, "old");
        if (io.link(working.string(), kept.string()) == 0) return std::nullopt;
        if (errno != EEXIST) break;
    }
    return stage(io, working, working, modeof(working, 0644), kept);
}

std::string reason(const failure& f, const std::string& folder, const std::string& file) {
    switch (f.err) {
        case EACCES:
        case EPERM: return f.writing ? folder + "不可写入" : "没有读取" + file + " 的权限";
        case EROFS: return folder + "不可写入（只读的磁盘）";
        case ENOSPC:
        case EDQUOT: return "磁盘空间不足";
        case ENOENT:
        case ENOTDIR: return f.writing ? folder + "不存在或不是文件夹" : "找不到" + file;
        case EISDIR: return folder + "中已有名为 cd.mdb 的文件夹";
        case EBUSY:
        case ETXTBSY: return file + " 正在使用中";
        case EIO: return "磁盘读写错误";
        default: break;
    }
    return std::string(f.writing ? "写入" : "读取") + "文件时出错（错误代码 " + std::to_string(f.err) + "）";
}

// Why a file that failed the check is not a database we can use.
std::string refusal(const fs::path& file, store& db) {
    try {
        store probe(file.parent_path(), db.password(), db.cost());
        auto conn = probe.connect();
        dbstmt(conn->handle(), "select count(*) from sqlite_master").step();
    } catch (const dberror& e) {
        if (e.what_kind() == dberror::kind::wrongkey) return "所选的 cd.mdb 与本系统的数据库密码不符";
        if (e.what_kind() == dberror::kind::notadb) return "所选的 cd.mdb 不是本系统的数据库文件";
        return "无法打开所选的 cd.mdb";
    }
    return "所选的 cd.mdb 缺少本系统的数据表";
}

}  // namespace

std::string withseparator(const std::string& folder) {
    if (folder.empty() || folder.back() == '/') return folder;
    return folder + "/";
}

dbcopy::dbcopy(context& ctx, diskio& io) : ctx_(ctx), io_(io) {}

std::optional<std::string> dbcopy::choose() {
    auto picked = ctx_.folders.pick(title);
    // No path means there is nothing to copy to or from.
    if (!picked || picked->empty()) return std::nullopt;
    return withseparator(*picked);
}

void dbcopy::settle() {
    // A journal left by a crash belongs to the working file's old bytes; opening
    // the file rolls it back, so that a copy is whole and a swapped-in file is
    // not "repaired" with another file's pages.
    std::error_code ec;
    if (!fs::exists(ctx_.db.file().string() + "-journal", ec)) return;
    try {
        auto conn = ctx_.db.connect();
        dbstmt(conn->handle(), "select count(*) from sqlite_master").step();
    } catch (const dberror&) {
        // A file that cannot be opened keeps its journal; restore takes it along.
    }
}

bool dbcopy::backup() {
    const auto folder = choose();
    if (!folder) return false;
    const fs::path working = ctx_.db.file();
    const fs::path target = *folder + dbname;
    std::error_code ec;
    if (!fs::is_regular_file(working, ec)) {
        ctx_.msg.show("备份数据库失败：程序文件夹中找不到数据库文件 cd.mdb！！！", icon::information);
        return false;
    }
    settle();
    fs::path temp;
    const mode_t mode = modeof(target, modeof(working, 0644));
    outcome failed = offloop(progress_, [&](const copyprogress& report) {
        outcome f = stage(io_, working, target, mode, temp, report);
        if (!f && io_.rename(temp.string(), target.string()) != 0) {
            f = writefail();
            io_.unlink(temp.string());
        }
        return f;
    });
    if (failed && failed->err == ECANCELED) return false;
    if (failed) {
        ctx_.msg.show("备份数据库失败：" + reason(*failed, "所选文件夹", "数据库文件 cd.mdb") + "！！！",
                      icon::information);
        return false;
    }
    syncfolder(io_, target.parent_path());
    return true;
}

bool dbcopy::restore() {
    const auto folder = choose();
    if (!folder) return false;
    const fs::path source = *folder + dbname;
    const fs::path working = ctx_.db.file();
    const std::string unchanged = "，当前的数据库没有改变！！！";
    std::error_code ec;
    if (!fs::is_regular_file(source, ec)) {
        ctx_.msg.show("恢复数据库失败：所选文件夹中没有 cd.mdb 文件" + unchanged, icon::information);
        return false;
    }
    std::string why;
    if (!check_database(source, ctx_.db.password(), &why)) {
        ctx_.msg.show("恢复数据库失败：" + refusal(source, ctx_.db) + unchanged, icon::information);
        return false;
    }
    settle();
    fs::path fresh;
    fs::path kept;
    const bool hasold = fs::exists(working, ec);
    const mode_t mode = modeof(working, 0644);
    outcome failed = offloop(progress_, [&](const copyprogress& report) {
        return stage(io_, source, working, mode, fresh, report);
    });
    if (failed && failed->err == ECANCELED) return false;
    if (!failed && hasold) {
        failed = keepaside(io_, working, kept);
        if (failed) io_.unlink(fresh.string());
    }
    if (!failed && io_.rename(fresh.string(), working.string()) != 0) {
        failed = writefail();
        io_.unlink(fresh.string());
        if (hasold) io_.unlink(kept.string());
    }
    if (failed) {
        ctx_.msg.show("恢复数据库失败：" + reason(*failed, "程序文件夹", "所选的 cd.mdb") + unchanged,
                      icon::information);
        return false;
    }
    const fs::path journal = working.string() + "-journal";
    if (fs::exists(journal, ec)) {
        // It rolls back the old bytes, so it goes with them; left here it would
        // be played over the restored file.
        if (io_.rename(journal.string(), working.string() + ".bak-journal") != 0) io_.unlink(journal.string());
    }
    if (hasold && offloop(progress_, [&](const copyprogress&) {
            return io_.rename(kept.string(), working.string() + ".bak");
        }) != 0) {
        ctx_.msg.show("数据库已经恢复，但原来的数据库没能改名为 cd.mdb.bak，它仍保存在 " + kept.filename().string() +
                          "！！！",
                      icon::information);
    }
    syncfolder(io_, working.parent_path());
    return true;
}

}  // namespace rentora
