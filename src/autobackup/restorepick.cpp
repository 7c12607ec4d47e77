/*
 * Turns a chosen folder into something a restore can read. Where it holds dated copies but no
 * cd.mdb, each one is copied beside the database, checked in a child process and opened to count
 * its films, and the person picks from the resulting list. The pick is wrapped in a private folder
 * whose cd.mdb is a link to it, and that folder lasts as long as the restoresource that owns it.
 */
#include "autobackup/restorepick.h"

#include <unistd.h>

#include <atomic>
#include <stdexcept>
#include <system_error>

#include "autobackup/dated.h"
#include "data/dbconn.h"
#include "data/dberror.h"
#include "data/store.h"
#include "shell/backup.h"
#include "shell/ports.h"
#include "shell/restorecheck.h"

namespace rentora {

namespace fs = std::filesystem;

namespace {

fs::path privatename(store& db, const char* tag) {
    static std::atomic<unsigned> serial{0};
    // The process number keeps two running programs apart, and the serial keeps apart the names
    // made within one.
    return db.folder() / (std::string(tag) + std::to_string(getpid()) + "-" + std::to_string(serial++));
}

// How many films a copy holds, read the way a restore reads it: never the
// file itself, and the private copy only after the tool has passed it.
std::string films(store& db, const fs::path& file, const fs::path& checker, const std::function<bool()>& keepgoing,
                  bool& usable) {
    // Set before anything can fail, so that each early return leaves the copy unusable.
    usable = false;
    const fs::path copy = privatename(db, ".cd.mdb.offer-");
    std::error_code ec;
    const auto discard = [&] {
        fs::remove(copy, ec);
        fs::remove(copy.string() + "-journal", ec);
    };
    if (!fs::copy_file(file, copy, ec)) {
        discard();
        return "无法读取";
    }
    // The copy takes over the mode of its source, which may be read-only, so it is set afresh.
    fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write, ec);
    const checkverdict verdict = check_in_child(checker, copy, db.password(), keepgoing);
    if (!verdict.accepted) {
        discard();
        return verdict.cancelled ? std::string("已经取消") : "不能使用（" + verdict.reason + "）";
    }
    // This text stands unless the count succeeds: a file can pass the check and still fail to open
    // or lack the table, and the caught error then falls through to it.
    std::string said = "不能使用（所选的 cd.mdb 已经损坏）";
    try {
        auto conn = db.connect(copy);
        dbstmt n(*conn, "select count(*) from 影片资料");
        if (n.step()) {
            said = std::to_string(n.integer(0)) + " 部影片";
            usable = true;
        }
    } catch (const dberror&) {
    }
    discard();
    return said;
}

}  // namespace

std::vector<offeredcopy> offer_copies(store& db, const fs::path& folder, const fs::path& checker,
                                      const std::function<bool()>& keepgoing) {
    std::vector<offeredcopy> out;
    for (const auto& c : dated_copies(folder)) {
        offeredcopy o;
        o.file = c.file;
        o.when = c.when();
        o.what = films(db, c.file, checker, keepgoing, o.usable);
        out.push_back(std::move(o));
    }
    return out;
}

restoresource restoresource::copy(store& db, const fs::path& file) {
    const fs::path where = privatename(db, ".restore-");
    std::error_code ec;
    if (!fs::create_directory(where, ec)) throw std::runtime_error("程序文件夹中不能建立恢复用的临时文件夹");
    fs::permissions(where, fs::perms::owner_all, ec);
    // The restore reads the file behind the name once, into a private copy of its own.
    fs::create_symlink(fs::absolute(file), where / "cd.mdb", ec);
    if (ec) {
        fs::remove_all(where, ec);
        throw std::runtime_error("程序文件夹中不能建立恢复用的临时文件夹");
    }
    return restoresource(where, true);
}

restoresource::restoresource(restoresource&& other) noexcept
    : where_(std::move(other.where_)), own_(std::exchange(other.own_, false)) {}

restoresource::~restoresource() {
    std::error_code ec;
    if (own_) fs::remove_all(where_, ec);
}

std::optional<restoresource> choose_restore_source(context& ctx, choiceport& choices, const fs::path& checker,
                                                   const std::function<bool()>& keepgoing) {
    const auto picked = ctx.folders.pick(dbcopy::title);
    if (!picked || picked->empty()) return std::nullopt;
    const fs::path folder = *picked;
    std::error_code ec;
    // A cd.mdb wins even when dated copies lie beside it, and the restore then gets the folder
    // unchanged.
    if (fs::exists(folder / "cd.mdb", ec) || dated_copies(folder).empty()) return restoresource::folder(folder);
    const auto offered = offer_copies(ctx.db, folder, checker, keepgoing);
    std::vector<std::string> lines;
    // The lines keep the order of offered, so the index that comes back fits both lists.
    for (const auto& o : offered) lines.push_back(o.line());
    const auto chosen = choices.choose("所选文件夹中有以下自动备份的副本，请选择要恢复的一份：", lines);
    if (!chosen || *chosen >= offered.size()) return std::nullopt;
    // Unusable copies are listed with their reason and can be picked, so they are turned away
    // here.
    if (!offered[*chosen].usable) {
        ctx.msg.show("恢复数据库失败：这份副本" + offered[*chosen].what + "，当前的数据库没有改变！！！",
                     icon::information);
        return std::nullopt;
    }
    try {
        return restoresource::copy(ctx.db, offered[*chosen].file);
    } catch (const std::exception& e) {
        ctx.msg.show(std::string("恢复数据库失败：") + e.what() + "，当前的数据库没有改变！！！", icon::information);
        return std::nullopt;
    }
}

}  // namespace rentora
