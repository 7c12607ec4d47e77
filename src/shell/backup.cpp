#include "shell/backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <future>
#include <regex>
#include <vector>

#include "data/dbconn.h"
#include "data/dberror.h"
#include "data/dblink.h"
#include "data/schema.h"
#include "data/store.h"
#include "shell/access.h"
#include "shell/copycompare.h"
#include "shell/ports.h"
#include "shell/restorecheck.h"
#include "shell/serverbackup.h"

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
outcome writefail() { return failure{true, errno}; }

// A hidden name of its own beside `target`, for a file that is not in place yet.
fs::path tempname(const fs::path& target, const char* tag) {
    static std::atomic<unsigned> serial{0};
    return target.parent_path() / ("." + target.filename().string() + "." + tag + "-" + std::to_string(getpid()) + "-" +
                                   std::to_string(serial++));
}

constexpr mode_t privatemode = 0600;

// A copy is sent to the disc as it goes, without waiting at each step, so
// that its one sync at the end does not hold on for as long as the whole file
// takes to reach the disc.
constexpr std::uint64_t syncstep = 16 << 20;

// Runs `work` beside the caller's thread when someone is to be told of its
// progress, and tells them from the caller's thread (where the windows are)
// until it is done: the copy's reads, writes and syncs, its check, and the
// rename over an older file, which frees all of that file's room on the disc,
// never hold up the event loop. A cancel reaches the work at its next step.
// The caller is told `done0` of `total0` at once, before the work begins, so
// that a cancel given then is seen at the work's first step; a total of 0
// stands for work of no known size (a check, a rename).
template <class F>
auto offloop(const copyprogress& progress, std::uint64_t done0, std::uint64_t total0, F work) {
    if (!progress) return work(copyprogress());
    std::atomic<std::uint64_t> done{done0}, total{total0};
    std::atomic<bool> cancel{!progress(done0, total0)};
    auto result = std::async(std::launch::async, [&] {
        return work(copyprogress([&](std::uint64_t d, std::uint64_t t) {
            done = d;
            total = t;
            return !cancel.load();
        }));
    });
    while (result.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
        if (!progress(done, total)) cancel = true;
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
        std::uint64_t done = 0;
        std::vector<char> buffer(1 << 20);
        while (!result) {
            if (progress && !progress(done, total)) {
                result = failure{false, ECANCELED};
                break;
            }
            const ssize_t got = io.read(in, buffer.data(), buffer.size());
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

// A complete, synced copy of `from` under a hidden name beside `target`.
// Readable by its owner only, as every copy of the database is.
outcome stage(diskio& io, const fs::path& from, const fs::path& target, fs::path& temp,
              const copyprogress& progress = {}) {
    int fd = -1;
    for (int tries = 0; fd < 0 && tries < 100; ++tries) {
        temp = tempname(target, "partial");
        fd = io.open(temp.string(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, privatemode);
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
        if (io.link(working.string(), kept.string()) == 0) {
            // A file of an older install may be readable by all; its kept copy is not.
            ::chmod(kept.c_str(), privatemode);
            return std::nullopt;
        }
        if (errno != EEXIST) break;
    }
    return stage(io, working, working, kept);
}

std::string reason(const failure& f, const std::string& folder, const std::string& file) {
    switch (f.err) {
        case EACCES:
        case EPERM:
            return f.writing ? folder + "不可写入" : "没有读取" + file + " 的权限";
        case EROFS:
            return folder + "不可写入（只读的磁盘）";
        case ENOSPC:
        case EDQUOT:
            return "磁盘空间不足";
        case ENOENT:
        case ENOTDIR:
            return f.writing ? folder + "不存在或不是文件夹" : "找不到" + file;
        case EISDIR:
            return folder + "中已有名为 cd.mdb 的文件夹";
        case EBUSY:
        case ETXTBSY:
            return file + " 正在使用中";
        case EIO:
            return "磁盘读写错误";
        case ECANCELED:
            return "已经取消";
        default:
            break;
    }
    return std::string(f.writing ? "写入" : "读取") + "文件时出错（错误代码 " + std::to_string(f.err) + "）";
}

// Why the working file cannot be backed up as it is.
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

// A file at any path opens with the store's password and holds the
// program's schema; `why` receives the reason otherwise.
bool opens_as_ours(store& keys, const fs::path& file, std::string* why) {
    try {
        auto conn = keys.connect(file);
        return check_schema(*conn, why);
    } catch (const dberror& e) {
        *why = describe(e);
        return false;
    }
}

// The dated copies of replaced files in `folder`, newest first.
std::vector<fs::path> datedcopies(const fs::path& folder) {
    static const std::regex dated(R"(cd\.mdb\.\d{8}-\d{6}(-\d+)?\.bak)");
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        if (std::regex_match(e.path().filename().string(), dated)) out.push_back(e.path());
    }
    // By time, then by the number a second copy of the same second took.
    const auto order = [](const fs::path& p) {
        const std::string name = p.filename().string();
        const std::string stamp = name.substr(7, 15);
        const auto dash = name.find('-', 7 + 9);
        const int n = dash == std::string::npos ? 1 : std::stoi(name.substr(dash + 1));
        return std::make_pair(stamp, n);
    };
    std::sort(out.begin(), out.end(), [&](const fs::path& a, const fs::path& b) { return order(a) > order(b); });
    return out;
}

}  // namespace

std::string withseparator(const std::string& folder) {
    if (folder.empty() || folder.back() == '/') return folder;
    return folder + "/";
}

dbcopy::dbcopy(context& ctx, diskio& io, std::filesystem::path checker)
    : ctx_(ctx), io_(io), checker_(std::move(checker)) {}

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
        conn->touch();
    } catch (const dberror&) {
        // A file that cannot be opened keeps its journal; restore takes it along.
    }
}

bool dbcopy::backup(const copyprogress& progress) {
    const auto folder = choose();
    if (!folder) return false;
    if (!ctx_.db.copied_whole()) return server_backup(ctx_, io_, *folder, progress);
    const fs::path working = ctx_.db.file();
    const fs::path target = *folder + dbname;
    const std::string prefix = "备份数据库失败：";
    const std::string kept = "，原来的备份没有改变！！！";
    fs::path temp;
    outcome failed;
    bool differs = false;
    std::uint64_t size = 0;
    try {
        // The engine's read lock, held until the copy is complete and read
        // back, keeps every other writer out; taking it rolls back a journal
        // left by a crash first.
        auto conn = ctx_.db.connect();
        conn->execute("begin");
        std::string why;
        if (!check_schema(*conn, &why)) {
            ctx_.msg.show(prefix + "数据库文件 cd.mdb 不是本系统的数据库文件" + kept, icon::information);
            return false;
        }
        // The level is read under the same read lock as the copy.
        if (!issenior(*conn, ctx_.shared.adminrow)) {
            conn->execute("rollback");
            conn.reset();
            ctx_.msg.show(norights, icon::information);
            return false;
        }
        std::error_code ec;
        size = fs::file_size(working, ec);  // no writer changes it while the lock is held
        // The bar runs over the copy, then over reading it back.
        failed = offloop(progress, 0, 2 * size, [&](const copyprogress& report) -> outcome {
            const auto part = [&](std::uint64_t from) {
                return report ? copyprogress([&report, from, size](std::uint64_t d, std::uint64_t) {
                    return report(from + std::min(d, size), 2 * size);
                })
                              : copyprogress();
            };
            if (outcome f = stage(io_, working, target, temp, part(0))) return f;
            // What lies on the disc is what is checked: every byte of the copy
            // read back and compared with the working file under the same
            // lock, instead of the engine's check of every page and index,
            // which costs several times the copy.
            const copyprogress checking = part(size);
            const auto same =
                same_bytes(io_, temp, working, [&](std::uint64_t d) { return !checking || checking(d, size); });
            if (!same) {
                const failure f{errno != ECANCELED, errno};
                io_.unlink(temp.string());
                return f;
            }
            differs = !*same;
            return std::nullopt;
        });
        conn->execute("rollback");
    } catch (const dberror& e) {
        if (!temp.empty()) io_.unlink(temp.string());
        ctx_.msg.show(prefix + unfit(e) + kept, icon::information);
        return false;
    }
    if (failed) {
        ctx_.msg.show(prefix + reason(*failed, "所选文件夹", "数据库文件 cd.mdb") + "！！！", icon::information);
        return false;
    }
    // The copy must also open with the key and hold the program's tables: it
    // is the working file's bytes, so its first pages and schema are read.
    std::string why = "副本与数据库文件不一致";
    const bool sound = !differs && offloop(progress, 2 * size, 2 * size,
                                           [&](const copyprogress&) { return opens_as_ours(ctx_.db, temp, &why); });
    if (!sound) {
        io_.unlink(temp.string());
        ctx_.msg.show(prefix + "备份的副本没有通过检查（" + why + "）" + kept, icon::information);
        return false;
    }
    int err = 0;
    const auto renamed = [&](const copyprogress&) {
        const int rc = io_.rename(temp.string(), target.string());
        err = errno;
        return rc;
    };
    if (offloop(progress, 2 * size, 2 * size, renamed) != 0) {
        errno = err;
        failed = writefail();
        io_.unlink(temp.string());
        ctx_.msg.show(prefix + reason(*failed, "所选文件夹", "数据库文件 cd.mdb") + "！！！", icon::information);
        return false;
    }
    syncfolder(io_, target.parent_path().string());
    return true;
}

void dbcopy::prune() {
    const auto copies = datedcopies(ctx_.db.folder());
    for (std::size_t i = keptcopies; i < copies.size(); ++i) {
        io_.unlink(copies[i].string());
        io_.unlink(copies[i].string() + "-journal");
    }
}

bool dbcopy::restore(const copyprogress& progress) {
    const auto folder = choose();
    if (!folder) return false;
    const fs::path source = *folder + dbname;
    const fs::path working = ctx_.db.file();
    const std::string unchanged =
        ctx_.db.copied_whole() ? "，当前的数据库没有改变！！！" : "，服务器上的数据没有改变！！！";
    std::error_code ec;
    if (!fs::is_regular_file(source, ec)) {
        ctx_.msg.show("恢复数据库失败：所选文件夹中没有 cd.mdb 文件" + unchanged, icon::information);
        return false;
    }
    // The chosen file is read once, into a private copy in the program's
    // folder: every check is made on that copy, and that copy is what goes in
    // place, so that the file cannot be swapped between the check and the copy.
    fs::path fresh;
    const std::uint64_t size = fs::file_size(source, ec);
    if (outcome failed = offloop(progress, 0, size, [&](const copyprogress& report) {
            return stage(io_, source, working, fresh, report);
        })) {
        ctx_.msg.show("恢复数据库失败：" + reason(*failed, "程序文件夹", "所选的 cd.mdb") + unchanged,
                      icon::information);
        return false;
    }
    const auto discard = [&] {
        io_.unlink(fresh.string());
        io_.unlink(fresh.string() + "-journal");
    };
    const checkverdict verdict = offloop(progress, 0, 0, [&](const copyprogress& report) {
        return check_in_child(checker_, fresh, ctx_.db.password(), [&] { return !report || report(0, 0); });
    });
    if (!verdict.accepted) {
        discard();
        ctx_.msg.show("恢复数据库失败：" + (verdict.cancelled ? std::string("已经取消") : verdict.reason) + unchanged,
                      icon::information);
        return false;
    }
    if (!ctx_.db.copied_whole()) {
        const bool done = server_restore(ctx_, fresh, progress);
        discard();
        return done;
    }
    const std::string stamp = ctx_.clock.stamp();
    if (!ctx_.msg.ask("恢复数据库会用所选文件夹中的 cd.mdb 替换当前的全部数据，当前的数据库将保存为 cd.mdb." + stamp +
                      ".bak。确定要恢复吗？")) {
        discard();
        return false;
    }
    // The question may have waited while the account was demoted elsewhere.
    // A working file that can no longer be read holds no level to go by, and
    // the restore is what mends it: the level read when the menu opened this
    // stands then.
    bool allowed = true;
    try {
        dblink l(ctx_.db);
        allowed = issenior(l, ctx_.shared.adminrow);
    } catch (const dberror&) {
    }
    if (!allowed) {
        discard();
        ctx_.msg.show(norights, icon::information);
        return false;
    }
    settle();
    fs::path kept;
    const bool hasold = fs::exists(working, ec);
    outcome failed;
    if (hasold) {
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
    // A name of its own for the replaced file; a restore in the same second
    // takes the next free number instead of replacing the earlier copy.
    const std::string dated = datedname(working, stamp).string();
    const fs::path journal = working.string() + "-journal";
    if (fs::exists(journal, ec)) {
        // It rolls back the old bytes, so it goes with them; left here it would
        // be played over the restored file.
        if (io_.rename(journal.string(), dated + "-journal") != 0) io_.unlink(journal.string());
    }
    if (hasold && io_.rename(kept.string(), dated) != 0) {
        ctx_.msg.show("数据库已经恢复，但原来的数据库没能改名为 " + fs::path(dated).filename().string() +
                          "，它仍保存在 " + kept.filename().string() + "！！！",
                      icon::information);
    }
    syncfolder(io_, working.parent_path().string());
    prune();
    try {
        upgrade_database(ctx_.db);  // a file from before the journal gets it now
    } catch (const dberror&) {
        // The next action reports whatever keeps the file from being written.
    }
    return true;
}

}  // namespace rentora
