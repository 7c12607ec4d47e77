/*
 * Keeps the layout of the shop's database file in two forms: the SQL that builds it, and a list of
 * tables and columns that the running program consults. Creation runs the SQL in one transaction
 * on a newly keyed file. The later check reads the columns back from the file and compares them
 * with the list, while the lookups answer from the list alone. The two forms must therefore change
 * together, with the same names in the same order, or a file just created fails its own check.
 */
#include "data/schema.h"

#include <sqlcipher/sqlite3.h>

#include "data/dbconn.h"
#include "data/dberror.h"
#include "data/store.h"
#include "find/index.h"

namespace rentora {

namespace {

// Run from top to bottom, so each table stands before its indexes. NOCASE on a column also governs
// its UNIQUE rule and its indexes: 客户号 "a1" and "A1" count as duplicates, though only ASCII
// letters are folded.
const char* const ddl[] = {
    R"(create table 影片资料 (
        影片编号 TEXT COLLATE NOCASE UNIQUE,
        影片名称 TEXT COLLATE NOCASE,
        时间长度 INTEGER,
        导演 TEXT COLLATE NOCASE,
        发行年度 INTEGER,
        影片介绍 TEXT COLLATE NOCASE,
        购买价格 INTEGER,
        影片类型 TEXT COLLATE NOCASE,
        影片语言 TEXT COLLATE NOCASE,
        影片格式 TEXT COLLATE NOCASE,
        总数 INTEGER,
        出租价格 INTEGER))",
    "create index 影片资料_名称 on 影片资料 (影片名称)",
    "create index 影片资料_导演 on 影片资料 (导演)",
    "create index 影片资料_类型 on 影片资料 (影片类型)",
    "create index 影片资料_语言 on 影片资料 (影片语言)",
    "create index 影片资料_格式 on 影片资料 (影片格式)",
    "create table 演员 (演员 TEXT COLLATE NOCASE, 影片编号 TEXT COLLATE NOCASE)",
    "create index 演员_影片编号 on 演员 (影片编号)",
    R"(create table 客户 (
        客户号 TEXT COLLATE NOCASE UNIQUE,
        客户姓名 TEXT COLLATE NOCASE,
        电话 TEXT COLLATE NOCASE,
        OICQ TEXT COLLATE NOCASE,
        Email TEXT COLLATE NOCASE))",
    "create index 客户_姓名 on 客户 (客户姓名)",
    "create table 客户日志 (客户姓名 TEXT COLLATE NOCASE, 影片编号 TEXT COLLATE NOCASE, 借盘时期 TEXT)",
    "create index 客户日志_客户 on 客户日志 (客户姓名, 影片编号)",
    "create index 客户日志_影片 on 客户日志 (影片编号)",
    R"(create table 管理员 (
        名字 TEXT COLLATE NOCASE,
        密码 TEXT COLLATE NOCASE,
        级别 TEXT COLLATE NOCASE,
        解屏密码 TEXT COLLATE NOCASE))",
    "create index 管理员_名字 on 管理员 (名字)",
    "create table 影片类型 (影片类型 TEXT COLLATE NOCASE)",
    "create table 影片格式 (影片格式 TEXT COLLATE NOCASE)",
    "create table 影片语言 (影片语言 TEXT COLLATE NOCASE)",
    "create table 自定义 (购买价格 INTEGER, 出租价格 INTEGER)",
};

}  // namespace

// Built at the first call and kept for the rest of the run, so pointers into it stay valid. The
// flag is true where the SQL above says INTEGER; 借盘时期 is TEXT and so false.
const std::vector<table>& schema_tables() {
    static const std::vector<table> tables = {
        {"影片资料",
         {{"影片编号", false}, {"影片名称", false}, {"时间长度", true}, {"导演", false}, {"发行年度", true},
          {"影片介绍", false}, {"购买价格", true}, {"影片类型", false}, {"影片语言", false}, {"影片格式", false},
          {"总数", true}, {"出租价格", true}}},
        {"演员", {{"演员", false}, {"影片编号", false}}},
        {"客户", {{"客户号", false}, {"客户姓名", false}, {"电话", false}, {"OICQ", false}, {"Email", false}}},
        {"客户日志", {{"客户姓名", false}, {"影片编号", false}, {"借盘时期", false}}},
        {"管理员", {{"名字", false}, {"密码", false}, {"级别", false}, {"解屏密码", false}}},
        {"影片类型", {{"影片类型", false}}},
        {"影片格式", {{"影片格式", false}}},
        {"影片语言", {{"影片语言", false}}},
        {"自定义", {{"购买价格", true}, {"出租价格", true}}},
    };
    return tables;
}

const table* find_table(const std::string& name) {
    for (const auto& t : schema_tables()) {
        if (t.name == name) return &t;
    }
    return nullptr;
}

// The match is exact, unlike SQLite's own: "email" is refused where the column is "Email". An
// unknown table gives false as well.
bool hascolumn(const std::string& tablename, const std::string& name) {
    const table* t = find_table(tablename);
    if (t == nullptr) return false;
    for (const auto& c : t->columns) {
        if (c.name == name) return true;
    }
    return false;
}

// False means either a text column or an unknown name; hascolumn tells the two apart.
bool isnumbercolumn(const std::string& tablename, const std::string& name) {
    const table* t = find_table(tablename);
    if (t == nullptr) return false;
    for (const auto& c : t->columns) {
        if (c.name == name) return c.number;
    }
    return false;
}

void create_database(store& s) {
    const auto path = s.file();
    // SQLITE_OPEN_CREATE opens an existing file as readily as it makes a new one, so the refusal
    // has to come first.
    if (std::filesystem::exists(path)) throw dberror(dberror::kind::misuse, "file exists: " + path.string());
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    dbconn conn(db);
    if (rc != SQLITE_OK) raise_engine(db, rc, "create");
    // A new file has no salt yet, so it is keyed with the passphrase itself.
    rc = sqlite3_key(db, s.password().data(), static_cast<int>(s.password().size()));
    if (rc != SQLITE_OK) raise_engine(db, rc, "key");
    // The key must be set before this first statement. An error thrown before the commit leaves no
    // partial set of tables committed.
    conn.execute("begin");
    for (const char* statement : ddl) conn.execute(statement);
    for (const auto& statement : find::index_ddl()) conn.execute(statement);
    conn.execute("insert into 自定义 (购买价格, 出租价格) values (0, 0)");
    conn.execute("commit");
}

bool check_database(const std::filesystem::path& file, const std::string& password, std::string* why) {
    try {
        store probe(file.parent_path(), password);
        // The store was given only the folder, so a different file name would otherwise go
        // unnoticed.
        if (file.filename() != "cd.mdb") throw dberror(dberror::kind::misuse, "the file must be named cd.mdb");
        auto conn = probe.connect();
        for (const auto& t : schema_tables()) {
            dbstmt info(conn->handle(), "pragma table_info(" + quoteid(t.name) + ")");
            std::size_t i = 0;
            bool same = true;
            while (info.step()) {
                // The bound is tested before the list is indexed: a third column in 演员 arrives
                // with i = 2, equal to the size, and only clears same.
                if (i >= t.columns.size() || info.get(1).value_or("") != t.columns[i].name) same = false;
                ++i;
            }
            if (!same || i != t.columns.size()) {
                if (why) *why = "数据库中缺少表“" + t.name + "”，或它的列不对！！！";
                return false;
            }
        }
        return true;
    } catch (const dberror& e) {
        if (why) *why = describe(e);
        return false;
    }
}

std::string describe(const dberror& e) {
    switch (e.what_kind()) {
        case dberror::kind::missing: return "找不到数据库文件 cd.mdb！！！";
        case dberror::kind::wrongkey: return "数据库密码错误，无法打开 cd.mdb！！！";
        case dberror::kind::notadb: return "cd.mdb 不是本系统的数据库文件！！！";
        // These two, and kinds with no case here, go on to the general sentence, which carries the
        // error's own text.
        case dberror::kind::misuse:
        case dberror::kind::engine: break;
    }
    return std::string("数据库操作失败：") + e.what();
}

}  // namespace rentora
