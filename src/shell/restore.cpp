#include "shell/backup.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "data/dberror.h"
#include "shell/access.h"
#include "shell/copysteps.h"
#include "shell/ports.h"
#include "shell/restorecheck.h"
#include "shell/serverbackup.h"
#include "store/dblink.h"
#include "store/filebytes.h"
#include "store/schema.h"
#include "store/store.h"

namespace rentora {

namespace fs = std::filesystem;
using namespace copysteps;

void dbcopy::prune() {
    const auto copies = datedcopies(ctx_.db.folder());
    for (std::size_t i = keptcopies; i < copies.size(); ++i) {
        io_.unlink(copies[i].string());
        io_.unlink(copies[i].string() + "-journal");
    }
}

std::string dbcopy::first_page_fault(int in, std::uint64_t size) {
    const std::string notours = "所选的 cd.mdb 不是本系统的数据库文件";
    std::string head(firstpage_bytes(), '\0');
    const ssize_t got = ::pread(in, head.data(), head.size(), 0);
    if (got < 0) return reason(*readfail(), "程序文件夹", "所选的 cd.mdb");
    head.resize(static_cast<std::size_t>(got));
    if (head.size() >= 19 &&
        (head.compare(4, 15, "Standard Jet DB") == 0 || head.compare(4, 15, "Standard ACE DB") == 0)) {
        return "所选的 cd.mdb 是 Access 格式的数据库文件，请先用“rentora-db import”转换它";
    }
    if (size < 512 || size % 512 != 0 || head.size() < salt_bytes() || head.compare(0, 15, "SQLite format 3") == 0)
        return notours;
    const auto p = read_firstpage(ctx_.db, head);
    // In the words of the check in a child, which says what else is wrong.
    if (!p) return "所选的 cd.mdb 与本系统的数据库密码不符";
    if (!p->sound) return "所选的 cd.mdb 已经损坏";
    if (p->pages > 0 && size > static_cast<std::uint64_t>(p->pages) * static_cast<std::uint64_t>(p->pagesize))
        return "所选的 cd.mdb 已经损坏（文件比数据库长）";
    return {};
}

bool dbcopy::restore(const copyprogress& progress) {
    const auto folder = choose();
    if (!folder) return false;
    const fs::path source = *folder + dbname;
    const fs::path working = ctx_.db.file();
    const std::string unchanged =
        ctx_.db.copied_whole() ? "，当前的数据库没有改变！！！" : "，服务器上的数据没有改变！！！";
    std::error_code ec;
    if (const auto st = fs::symlink_status(source, ec); !fs::exists(st) || fs::is_directory(st)) {
        ctx_.msg.show("恢复数据库失败：所选文件夹中没有 cd.mdb 文件" + unchanged, icon::information);
        return false;
    }
    // The question comes before any progress shows, so that no window of the
    // copy lies over it; the file is checked after the answer.
    const std::string stamp = ctx_.clock.stamp();
    fs::path serverdated;
    if (ctx_.db.copied_whole()
            ? !ctx_.msg.ask("恢复数据库会用所选文件夹中的 cd.mdb 替换当前的全部数据，当前的数据库将保存为 cd.mdb." +
                            stamp + ".bak。确定要恢复吗？")
            : !server_restore_asks(ctx_, stamp, serverdated)) {
        return false;
    }
    // The chosen file is read once, into a private copy in the program's
    // folder: every check is made on that copy, and that copy is what goes in
    // place, so that the file cannot be swapped between the check and the copy.
    fs::path fresh;
    std::uint64_t size = 0;
    const int in = opensource(io_, source, size);
    if (in < 0) {
        const std::string why = errno == ELOOP || errno == EINVAL ? "所选的 cd.mdb 不是普通的文件"
                                                                  : reason(*readfail(), "程序文件夹", "所选的 cd.mdb");
        ctx_.msg.show("恢复数据库失败：" + why + unchanged, icon::information);
        return false;
    }
    // Its first page is read before anything is written: a file that is no
    // database of ours, or whose size goes past the pages its header counts
    // (a tail of nothing, however long), is refused at once.
    if (const std::string why = first_page_fault(in, size); !why.empty()) {
        io_.close(in);
        ctx_.msg.show("恢复数据库失败：" + why + unchanged, icon::information);
        return false;
    }
    if (outcome failed = offloop(progress, 0, size, [&](const copyprogress& report) {
            return stagefrom(io_, in, size, working, fresh, report);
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
        const bool done = server_restore(ctx_, fresh, serverdated, progress);
        discard();
        return done;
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
