#include "shell/serverbackup.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "data/dbconn.h"
#include "data/dberror.h"
#include "shell/access.h"
#include "shell/backup.h"
#include "shell/ports.h"
#include "store/dblink.h"
#include "store/schema.h"
#include "store/store.h"
#include "store/transfer.h"

namespace rentora {

namespace fs = std::filesystem;

namespace {

// Progress in rows, on the scale the copy dialogs know; a cancel stops the copy.
struct rowprogress {
    rowprogress(const copyprogress& t, long long n) : tell(t), total(n) {}
    const copyprogress& tell;
    long long total;
    long long before = 0;  // rows of the tables already done
    std::string table;
    long long last = 0;
    void operator()(const std::string& t, long long rows) {
        if (t != table) {
            before += last;
            table = t;
        }
        last = rows;
        if (tell && !tell(static_cast<std::uint64_t>(before + rows), static_cast<std::uint64_t>(total))) {
            throw dberror(dberror::kind::misuse, "cancelled");
        }
    }
};

bool cancelled(const dberror& e) {
    return e.what_kind() == dberror::kind::misuse && std::string(e.what()) == "cancelled";
}

}  // namespace

bool server_backup(context& ctx, diskio& io, const fs::path& folder, const copyprogress& progress) {
    const fs::path target = folder / "cd.mdb";
    const fs::path temp = folder / (".cd.mdb." + std::to_string(getpid()) + ".tmp");
    const std::string prefix = "备份数据库失败：";
    const std::string kept = "，原来的备份没有改变！！！";
    try {
        {
            dblink l(ctx.db);
            if (!issenior(l, ctx.shared.adminrow)) {
                ctx.msg.show(norights, icon::information);
                return false;
            }
        }
        rowprogress rows{progress, std::max(1LL, count_rows(ctx.db))};
        snapshot_to_file(ctx.db, temp, ctx.db.password(), std::ref(rows));
        std::string why;
        if (!check_file(ctx.db, temp, &why)) {
            io.unlink(temp.string());
            ctx.msg.show(prefix + "备份的副本没有通过检查（" + why + "）" + kept, icon::information);
            return false;
        }
        if (io.rename(temp.string(), target.string()) != 0) {
            io.unlink(temp.string());
            ctx.msg.show(prefix + "所选文件夹不能写入" + kept, icon::information);
            return false;
        }
        syncfolder(io, folder.string());
        return true;
    } catch (const dberror& e) {
        io.unlink(temp.string());
        if (!cancelled(e)) ctx.msg.show(prefix + describe(e) + kept, icon::information);
        return false;
    }
}

bool server_restore_asks(context& ctx, const std::string& stamp, fs::path& dated) {
    // A name of its own: a restore in the same second takes the next free number.
    dated = datedname(ctx.db.file(), stamp);
    return ctx.msg.ask("恢复数据库会用所选文件夹中的 cd.mdb 替换服务器上的全部数据，服务器上现在的数据将保存为 " +
                       dated.filename().string() + "。确定要恢复吗？");
}

bool server_restore(context& ctx, const fs::path& checked, const fs::path& dated, const copyprogress& progress) {
    const std::string unchanged = "，服务器上的数据没有改变！！！";
    try {
        // Nothing the server held is lost: it is kept first, as a file of its own.
        snapshot_to_file(ctx.db, dated, ctx.db.password());
        auto reader = ctx.db.connect(checked);
        reader->beginread();
        long long total = 0;
        for (const auto& t : schema_tables()) {
            try {
                dbstmt n(*reader, "select count(*) from " + quoteid(t.name));
                if (n.step()) total += n.integer(0);
            } catch (const dberror&) {
                // An older file lacks a table added since; it copies as empty.
            }
        }
        rowprogress rows{progress, std::max(1LL, total)};
        bool allowed = false;
        {
            dbtxn txn(ctx.db);
            // Read in the transaction that replaces the rows, after the question.
            allowed = issenior(*ctx.db.transaction_connection(), ctx.shared.adminrow);
            if (allowed) {
                copy_rows(*reader, *ctx.db.transaction_connection(), std::ref(rows));
                txn.commit();
            }
        }
        if (!allowed) ctx.msg.show(norights, icon::information);
        return allowed;
    } catch (const dberror& e) {
        if (!cancelled(e)) ctx.msg.show("恢复数据库失败：" + describe(e) + unchanged, icon::information);
        return false;
    }
}

}  // namespace rentora
