#include "shell/backup.h"

#include <cerrno>
#include <filesystem>

#include "data/dbconn.h"
#include "data/dberror.h"
#include "shell/access.h"
#include "shell/copycompare.h"
#include "shell/copysteps.h"
#include "shell/ports.h"
#include "shell/serverbackup.h"
#include "store/dblink.h"
#include "store/schema.h"
#include "store/store.h"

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
    livecopy made;
    try {
        // The level and the schema are read under one read lock, which taking
        // first rolls back a journal left by a crash.
        auto conn = ctx_.db.connect();
        {
            conn->beginread();
            std::string why;
            const bool ours = check_schema(*conn, &why);
            const bool senior = ours && issenior(*conn, ctx_.shared.adminrow);
            conn->rollback();
            if (!ours) {
                ctx_.msg.show(prefix + "数据库文件 cd.mdb 不是本系统的数据库文件" + kept, icon::information);
                return false;
            }
            if (!senior) {
                conn.reset();
                ctx_.msg.show(norights, icon::information);
                return false;
            }
        }
        // The copy is made in short steps, each under a read lock of its own,
        // so that a sale, here or in another program, waits no longer than a
        // step; what lies on the disc is then read back and compared with
        // what was copied, instead of the engine's check of every page and
        // index, which costs several times the copy.
        std::error_code ec;
        const std::uint64_t size = fs::file_size(working, ec);
        failed = offloop(progress, 0, 2 * size, [&](const copyprogress& report) -> outcome {
            return copy_live(io_, *conn, target, temp, report, made);
        });
    } catch (const dberror& e) {
        if (!temp.empty()) io_.unlink(temp.string());
        ctx_.msg.show(prefix + unfit(e) + kept, icon::information);
        return false;
    }
    const std::uint64_t size = made.size;
    const bool differs = made.differs;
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
