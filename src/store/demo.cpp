#include "store/demo.h"

#include "base/syswords.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "data/dbconn.h"
#include "data/dberror.h"
#include "engine/file/fileengine.h"
#include "store/maintenance.h"
#include "store/passwords.h"
#include "store/schema.h"
#include "store/store.h"

namespace rentora {

namespace {

const std::array<const char*, 8> genres = {"动作", "喜剧", "爱情", "科幻", "恐怖", "动画", "纪录", "剧情"};
const std::array<const char*, 4> formats = {"DVD", "VCD", "蓝光", "CD"};
const std::array<const char*, 5> languages = {"国语", "粤语", "英语", "日语", "法语"};
const std::array<const char*, 12> surnames = {"张", "王", "李", "赵", "刘", "陈", "杨", "黄", "周", "吴", "徐", "孙"};

std::string padded(const char* prefix, int i, int width) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%0*d", prefix, width, i);
    return buf;
}

bool empty_table(dbconn& c, const std::string& t) {
    dbstmt q(c, "select count(*) from " + quoteid(t));
    q.step();
    return q.integer(0) == 0;
}

// The largest number a query of one whole number gives, or 0 when it gives none.
long long largest(dbconn& c, const std::string& sql) {
    dbstmt q(c, sql);
    return q.step() && !q.null(0) ? q.integer(0) : 0;
}

}  // namespace

std::string demo_person(int i) { return std::string(surnames[i % surnames.size()]) + padded("", i, 4); }
std::string demo_number(int i) { return padded("F", i, 7); }
std::string demo_name(int i) { return padded("影片", i, 7); }
std::string demo_member(int i) { return padded("会员", i, 6); }

void init_database(store& s, const std::string& admin, const std::string& password, diskio& io) {
    const std::string hash = hashpw(password, s.cost());
    const std::string unlock = hashpw(password, s.cost());
    if (std::filesystem::exists(s.file())) throw dberror(dberror::kind::misuse, "文件已经存在：" + s.file().string());
    // The tables and the first administrator in one transaction, under a name of
    // its own: cd.mdb appears only complete, and a file without its
    // administrator, which nobody could log into, never does.
    const auto temp = s.folder() / (".cd.mdb.new-" + std::to_string(::getpid()));
    std::error_code ec;
    std::filesystem::remove(temp, ec);
    build_database(temp, s.password(), [&](dbconn& conn) {
        conn.execute("insert into 管理员 (名字, 密码, 级别, 解屏密码) values (?, ?, '高级管理员', ?)",
                     {dbvalue(admin), dbvalue(hash), dbvalue(unlock)});
    });
    // A link never replaces a cd.mdb that appeared meanwhile; a file system
    // without links gets the rename, checked just before.
    int linked = io.link(temp.string(), s.file().string());
    int err = errno;
    if (linked != 0 && (err == EPERM || err == EOPNOTSUPP) && !std::filesystem::exists(s.file(), ec)) {
        linked = io.rename(temp.string(), s.file().string());
        err = errno;
    }
    io.unlink(temp.string());
    if (linked != 0) {
        throw dberror(err == EEXIST ? dberror::kind::misuse : dberror::kind::notwritable,
                      "无法换上新文件：" + system_words(err));
    }
    syncfolder(io, s.folder().string());
}

void fill_demo(store& s, const demosize& size) {
    auto conn = s.connect();
    fileengine* file = fileengine::of(*conn);
    if (file == nullptr) throw dberror(dberror::kind::misuse, "a demo shop is made in a file only");
    conn->beginwrite();
    if (empty_table(*conn, "影片类型")) {
        for (const char* g : genres) conn->execute("insert into 影片类型 values (?)", {dbvalue(std::string(g))});
        for (const char* f : formats) conn->execute("insert into 影片格式 values (?)", {dbvalue(std::string(f))});
        for (const char* l : languages) conn->execute("insert into 影片语言 values (?)", {dbvalue(std::string(l))});
        conn->execute("update 自定义 set 购买价格 = 30, 出租价格 = 5");
    }
    // So many names at once are indexed quicker together, after the rows.
    file->pause_index();
    dbstmt film(*conn, "insert into 影片资料 values (?,?,?,?,?,?,?,?,?,?,?,?)");
    dbstmt actor(*conn, "insert into 演员 values (?, ?)");
    dbstmt rental(*conn, "insert into 客户日志 values (?, ?, ?)");
    dbstmt member(*conn, "insert into 客户 values (?, ?, ?, ?, ?)");
    // A second demo goes on after the first: its films and members are numbered
    // after the largest demo number and member number there, so none collides.
    const int film0 = static_cast<int>(largest(*conn,
                                               "select max(cast(substr(影片编号, 2) as integer)) from 影片资料 "
                                               "where 影片编号 glob 'F[0-9][0-9][0-9][0-9][0-9][0-9][0-9]'"));
    const int member0 =
        static_cast<int>(largest(*conn,
                                 "select max(cast(客户号 as integer)) from 客户 "
                                 "where 客户号 <> '' and 客户号 not glob '*[^0-9]*' and length(客户号) < 10"));
    for (int i = film0 + 1; i <= film0 + size.films; ++i) {
        const std::string number = demo_number(i);
        film.rebind(
            {dbvalue(number), dbvalue(demo_name(i)), dbvalue(80LL + i % 80), dbvalue(demo_person(i % demo_directors)),
             dbvalue(1980LL + i % 45), dbvalue("第" + std::to_string(i) + "部演示影片的介绍。"), dbvalue(20LL + i % 30),
             dbvalue(std::string(genres[i % genres.size()])), dbvalue(std::string(languages[i % languages.size()])),
             dbvalue(std::string(formats[i % formats.size()])), dbvalue(3LL + i % 5), dbvalue(3LL + i % 5)});
        film.step();
        for (int a = 0; a < 3; ++a) {
            actor.rebind({dbvalue(demo_person(1000 + i * 3 + a)), dbvalue(number)});
            actor.step();
        }
        if (size.members > 0) {
            rental.rebind({dbvalue(demo_member(member0 + 1 + i % size.members)), dbvalue(number),
                           dbvalue(padded("2026-12-", 1 + i % 20, 2))});
            rental.step();
        }
    }
    for (int m = member0 + 1; m <= member0 + size.members; ++m) {
        member.rebind({dbvalue(std::to_string(m)), dbvalue(demo_member(m)), dbvalue(padded("1380000", m, 4)),
                       dbvalue(padded("", 100000 + m, 6)), dbvalue("member" + std::to_string(m) + "@example.com")});
        member.step();
    }
    // The index is built in a transaction of its own, its sorts in temporary
    // files: the one of 3M actors' names alone took some 190 MB in memory, as
    // Debian's engine keeps temporary data, and the setting changes outside a
    // transaction only. The rows' own statements stay quicker in memory. Until
    // the index is in, the file marks it as needing a rebuild, which the next
    // start makes should this stop between the two.
    if (file->has_index()) file->names().mark_broken();
    conn->commit();
    const bool infiles = file->usetempfiles(true);
    conn->beginwrite();
    file->rebuild_index();
    conn->commit();
    // The connection goes back to the store for the next action, whose short
    // statements are quicker with their journals in memory.
    if (!infiles) file->usetempfiles(false);
    conn.reset();
    try {
        // The index is built with the rows and then merged, which frees a fifth of the file's pages.
        compact(s);
    } catch (const dberror&) {
        // The films and members are in: a file that could not be compacted is sound, only larger.
    }
}

}  // namespace rentora
