#include "store/maintenance.h"

#include "base/syswords.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "data/dbconn.h"
#include "data/dberror.h"
#include "data/settings.h"
#include "engine/file/fileengine.h"
#include "store/passwords.h"
#include "store/schema.h"
#include "store/store.h"

namespace rentora {

namespace fs = std::filesystem;

namespace {

constexpr const char* senior = "高级管理员";

// True when the file opens with `password`; the keys it derives join `s`.
bool opens(store& s, const std::string& password) {
    store probe(s.folder(), password, s.cost());
    probe.adoptkeys(s);
    try {
        auto conn = probe.connect();
        conn->touch();
    } catch (const dberror&) {
        return false;
    }
    s.adoptkeys(probe);
    return true;
}

}  // namespace

bool resetpasswords(store& s, const std::string& name, const std::string& password) {
    auto conn = s.connect();
    const int changed =
        conn->execute("update 管理员 set 密码 = ?, 解屏密码 = ? where 名字 = ?",
                      {dbvalue(hashpw(password, s.cost())), dbvalue(hashpw(password, s.cost())), dbvalue(name)});
    return changed > 0;
}

void rekey(store& s, const std::string& password, diskio& io) {
    if (!usable_db_password(password)) {
        throw dberror(dberror::kind::misuse, "数据库密码不能为空，不能以空格开头或结尾，也不能含有控制字符");
    }
    {
        auto conn = s.connect();
        conn->touch();  // fails here on a wrong password
    }
    write_pending_password(s.folder(), password, io);
    const std::string old = s.password();
    store previous(s.folder(), old, s.cost());
    previous.adoptkeys(s);
    {
        // The raw key of the new password for the file's own salt, which the
        // re-encryption keeps: derived once, and the check below reuses it.
        store fresh(s.folder(), password, s.cost());
        const std::string key = fresh.rawkey(filesalt(s.file()));
        auto conn = s.connect();
        fileengine* file = fileengine::of(*conn);
        if (file == nullptr) throw dberror(dberror::kind::misuse, "only a file has a key of its own");
        file->rekey(key);
        s.setpassword(password);
        s.adoptkeys(fresh);
    }
    // The engine reports success even when a write failed and it rolled the
    // change back, so only a file that opens with the new password has it.
    if (!opens(s, password)) {
        s.setpassword(old);
        s.adoptkeys(previous);
        if (opens(s, old)) {
            try {
                write_db_password(s.folder(), file_db_password(s.folder()), io);
            } catch (const std::exception&) {
                // pending= stays; the next open finds the old password works and drops it.
            }
        }
        throw dberror(dberror::kind::engine, "无法用新密码重新加密 cd.mdb，它仍然使用原来的密码");
    }
    // From here the file holds the new password; a setting that is not saved
    // now is settled from pending= at the next open.
    write_db_password(s.folder(), password, io);
    if (file_db_password(s.folder()) != password || read_pending_password(s.folder())) {
        throw dberror(dberror::kind::engine, "rentora.ini 读回的不是新密码");
    }
    auto conn = s.connect();
    conn->touch();
}

void settle_password(store& s) {
    if (const char* env = std::getenv("RENTORA_DB_PASSWORD"); env != nullptr && *env != '\0') return;
    const auto pending = read_pending_password(s.folder());
    if (!pending) return;
    const std::string current = file_db_password(s.folder());
    if (opens(s, current)) {
        write_db_password(s.folder(), current);  // the change never reached the file
        s.setpassword(current);
    } else if (opens(s, *pending)) {
        write_db_password(s.folder(), *pending);  // it did; the setting follows
        s.setpassword(*pending);
    }
}

void replace_database(store& s, const std::string& admin, const std::string& password, diskio& io) {
    const fs::path temp = s.folder() / (".cd.mdb.new-" + std::to_string(::getpid()));
    std::error_code ec;
    fs::remove(temp, ec);
    fs::remove(temp.string() + "-journal", ec);
    const std::string hash = hashpw(password, s.cost());
    const std::string unlock = hashpw(password, s.cost());
    build_database(temp, s.password(), [&](dbconn& conn) {
        conn.execute("insert into 管理员 (名字, 密码, 级别, 解屏密码) values (?, ?, ?, ?)",
                     {dbvalue(admin), dbvalue(hash), dbvalue(std::string(senior)), dbvalue(unlock)});
    });
    // A journal of the old file would be played over the new one. Opening the
    // old file rolls it back; one that no opening takes goes aside first.
    const fs::path journal = s.folder() / "cd.mdb-journal";
    if (fs::exists(journal, ec)) opens(s, s.password());
    if (fs::exists(journal, ec)) io.rename(journal.string(), (s.folder() / "cd.mdb-journal.replaced").string());
    if (io.rename(temp.string(), s.file().string()) != 0) {
        const int err = errno;
        fs::remove(temp, ec);
        throw dberror(dberror::kind::notwritable, "无法换上新文件：" + system_words(err));
    }
    syncfolder(io, s.folder().string());
    io.unlink((s.folder() / "cd.mdb-journal.replaced").string());
}

levelchange setlevel(store& s, const std::string& name, const std::string& level) {
    dbtxn txn(s);
    auto conn = s.transaction_connection();
    dbstmt who(*conn, "select rowid, 级别 from 管理员 where 名字 = ?", {dbvalue(name)});
    if (!who.step()) return levelchange::noaccount;
    const long long row = who.integer(0);
    const bool was = who.get(1).value_or("") == senior;
    if (who.step()) return levelchange::several;
    if (was && level != senior) {
        dbstmt others(*conn, "select count(*) from 管理员 where 级别 = ? and rowid <> ?",
                      {dbvalue(std::string(senior)), dbvalue(row)});
        others.step();
        if (others.integer(0) == 0) return levelchange::lastsenior;
    }
    conn->execute("update 管理员 set 级别 = ? where rowid = ?", {dbvalue(level), dbvalue(row)});
    txn.commit();
    return levelchange::done;
}

void compact(store& s) {
    if (!s.compacted_by_program()) return;
    auto conn = s.connect();
    // The engine as Debian builds it keeps temporary tables in memory, and a
    // VACUUM builds its whole new copy there: about 1 GB at a million films.
    // In a temporary file it costs about the same time and a few MB. The
    // connection then goes back to the store as it was, its index's trigger
    // made again, for the next action's short statements.
    fileengine* file = fileengine::of(*conn);
    const bool infiles = file->usetempfiles(true);
    try {
        conn->execute("VACUUM");
    } catch (const dberror&) {
        try {
            if (!infiles) file->usetempfiles(false);
        } catch (const dberror&) {
            // The VACUUM's own failure is the one to tell.
        }
        throw;
    }
    if (!infiles) file->usetempfiles(false);
}

}  // namespace rentora
