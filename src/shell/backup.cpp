#include "shell/backup.h"

#include <cerrno>
#include <filesystem>

#include "data/dbconn.h"
#include "data/dberror.h"
#include "data/dblink.h"
#include "data/schema.h"
#include "data/store.h"
#include "shell/access.h"
#include "shell/copycompare.h"
#include "shell/copysteps.h"
#include "shell/ports.h"
#include "shell/serverbackup.h"

namespace rentora {

namespace fs = std::filesystem;
using namespace copysteps;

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

}  // namespace rentora
