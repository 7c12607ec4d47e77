#include "store/schema.h"

#include "base/syswords.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>

#include "data/dbconn.h"
#include "data/dberror.h"
#include "engine/file/fileengine.h"
#include "engine/file/index.h"
#include "engine/server/pgschema.h"
#include "store/migrate.h"
#include "store/store.h"

namespace rentora {

namespace {

// The member numbers that are numbers, ranked by value: the longest digit
// string once leading zeros are gone, then the larger one. It serves the
// suggestion of a new member's number, so that it reads one index entry.
constexpr const char* numbers_index =
    "create index 客户_号码 on 客户 (length(ltrim(客户号, '0')), ltrim(客户号, '0')) "
    "where 客户号 <> '' and 客户号 not glob '*[^0-9]*'";
// The server matches a partial index to the query by its words: these are
// those of largest_numeric.server.
constexpr const char* server_numbers_index =
    "create index 客户_号码 on 客户 (length(ltrim(客户号, '0')), ltrim(客户号, '0')) "
    "where 客户号 <> '' and 客户号 !~ '^.*[^0-9].*$'";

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

// The journal of the counter: one line per sale, rental and return, written in
// the action's own transaction. Film and customer are copied as they were, so
// that a later rename or removal does not change what was done. The indexes
// serve the reports, each read from the index alone: the takings in time order
// (returns charge nothing and are left out), the rentals by time and by film,
// the open rentals oldest first, and the films low in stock.
const addition additions[] = {
    {"table", "交易记录",
     R"(create table 交易记录 (
        交易时间 TEXT,
        交易类型 TEXT COLLATE NOCASE,
        影片编号 TEXT COLLATE NOCASE,
        影片名称 TEXT COLLATE NOCASE,
        客户姓名 TEXT COLLATE NOCASE,
        金额 INTEGER,
        管理员 TEXT COLLATE NOCASE,
        借盘时期 TEXT))"},
    {"index", "交易记录_收入",
     "create index 交易记录_收入 on 交易记录 (交易时间, 交易类型, 金额) where 交易类型 <> '归还'"},
    {"index", "交易记录_出租",
     "create index 交易记录_出租 on 交易记录 (交易时间, 影片编号, 金额, 交易类型) where 交易类型 = '出租'"},
    {"index", "交易记录_排行",
     "create index 交易记录_排行 on 交易记录 (影片编号, 交易时间, 金额, 交易类型) where 交易类型 = '出租'"},
    {"index", "客户日志_借盘", "create index 客户日志_借盘 on 客户日志 (借盘时期)"},
    {"index", "影片资料_总数", "create index 影片资料_总数 on 影片资料 (总数)"},
    {"index", "客户_号码", numbers_index, server_numbers_index},
    // An undo is a journal line of its own (交易类型 撤销销售, 撤销出租 or
    // 撤销归还, the amount taken off); 撤销记录 pairs it with the line it undoes,
    // by rowid, which every copy of the file and the server keeps. The number
    // of the line undone is unique, so that no line is undone twice, even by
    // two counters at once. The journal's report lists every line in time
    // order; the best renters take the undone rentals off through their own
    // index.
    {"table", "撤销记录", "create table 撤销记录 (交易号 INTEGER UNIQUE, 撤销号 INTEGER)"},
    {"index", "交易记录_时间", "create index 交易记录_时间 on 交易记录 (交易时间)"},
    {"index", "交易记录_撤销出租",
     "create index 交易记录_撤销出租 on 交易记录 (交易时间, 影片编号, 金额, 交易类型) where 交易类型 = '撤销出租'"},
    // The counter that wrote a line, by the line's rowid, as 撤销记录 pairs
    // its lines: with several counters on one server, 撤销上一笔 undoes its
    // own counter's last action. A line written before there were counters
    // to tell apart has no row here.
    {"table", "柜台记录", "create table 柜台记录 (交易号 INTEGER UNIQUE, 柜台 TEXT)"},
    // The open stock-take: its one row (编号 1, unique, so that two counters
    // begin one count), and a row per disc scanned, written at each scan.
    {"table", "盘点", "create table 盘点 (编号 INTEGER UNIQUE, 开始时间 TEXT, 管理员 TEXT COLLATE NOCASE)"},
    {"table", "盘点清点",
     "create table 盘点清点 (影片编号 TEXT COLLATE NOCASE, 清点时间 TEXT, 管理员 TEXT COLLATE NOCASE)"},
    {"index", "盘点清点_影片", "create index 盘点清点_影片 on 盘点清点 (影片编号)"},
    // The cash counted at each change of shift against what the journal says
    // should be in the drawer, both kept, amounts as the journal keeps them.
    {"table", "交班记录",
     R"(create table 交班记录 (
        管理员 TEXT COLLATE NOCASE,
        开始时间 TEXT,
        结束时间 TEXT,
        应有现金 INTEGER,
        清点现金 INTEGER,
        差额 INTEGER,
        备注 TEXT COLLATE NOCASE))"},
    {"index", "交班记录_时间", "create index 交班记录_时间 on 交班记录 (结束时间)"},
};

}  // namespace

std::vector<std::string> schema_statements() {
    std::vector<std::string> out(std::begin(ddl), std::end(ddl));
    for (const auto& a : additions) out.emplace_back(a.ddl);
    return out;
}

// The indexes of the first files name plain columns: the server takes their words as they are.
std::vector<std::string> server_index_statements() {
    std::vector<std::string> out;
    for (const char* statement : ddl) {
        if (std::string_view(statement).starts_with("create index")) out.emplace_back(statement);
    }
    for (const auto& a : additions) {
        if (std::string_view(a.kind) == "index") out.emplace_back(a.server != nullptr ? a.server : a.ddl);
    }
    return out;
}

const std::vector<table>& schema_tables() {
    static const std::vector<table> tables = {
        {"影片资料",
         {{"影片编号", false, false, true},
          {"影片名称", false},
          {"时间长度", true},
          {"导演", false},
          {"发行年度", true},
          {"影片介绍", false},
          {"购买价格", true},
          {"影片类型", false},
          {"影片语言", false},
          {"影片格式", false},
          {"总数", true},
          {"出租价格", true}}},
        {"演员", {{"演员", false}, {"影片编号", false}}},
        {"客户",
         {{"客户号", false, false, true}, {"客户姓名", false}, {"电话", false}, {"OICQ", false}, {"Email", false}}},
        {"客户日志", {{"客户姓名", false}, {"影片编号", false}, {"借盘时期", false, true}}},
        {"管理员", {{"名字", false}, {"密码", false}, {"级别", false}, {"解屏密码", false}}},
        {"影片类型", {{"影片类型", false}}},
        {"影片格式", {{"影片格式", false}}},
        {"影片语言", {{"影片语言", false}}},
        {"自定义", {{"购买价格", true}, {"出租价格", true}}},
        {"交易记录",
         {{"交易时间", false, true},
          {"交易类型", false},
          {"影片编号", false},
          {"影片名称", false},
          {"客户姓名", false},
          {"金额", true},
          {"管理员", false},
          {"借盘时期", false, true}},
         true},
        {"撤销记录", {{"交易号", true, false, true}, {"撤销号", true}}, true},
        {"柜台记录", {{"交易号", true, false, true}, {"柜台", false, true}}, true},
        {"盘点", {{"编号", true, false, true}, {"开始时间", false, true}, {"管理员", false}}, true},
        {"盘点清点", {{"影片编号", false}, {"清点时间", false, true}, {"管理员", false}}, true},
        {"交班记录",
         {{"管理员", false},
          {"开始时间", false, true},
          {"结束时间", false, true},
          {"应有现金", true},
          {"清点现金", true},
          {"差额", true},
          {"备注", false}},
         true},
    };
    return tables;
}

const table* find_table(const std::string& name) {
    for (const auto& t : schema_tables()) {
        if (t.name == name) return &t;
    }
    return nullptr;
}

bool hascolumn(const std::string& tablename, const std::string& name) {
    const table* t = find_table(tablename);
    if (t == nullptr) return false;
    for (const auto& c : t->columns) {
        if (c.name == name) return true;
    }
    return false;
}

bool isnumbercolumn(const std::string& tablename, const std::string& name) {
    const table* t = find_table(tablename);
    if (t == nullptr) return false;
    for (const auto& c : t->columns) {
        if (c.name == name) return c.number;
    }
    return false;
}

namespace {

// One object of a file's schema, as sqlite_master lists it.
struct schemaobject {
    std::string type, name, table, sql;
};

std::string squeezed(const std::string& sql) {
    std::string out;
    bool blank = false;
    for (char c : sql) {
        const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r';
        if (space) {
            blank = !out.empty();
            continue;
        }
        if (blank) out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

std::vector<schemaobject> objects(dbconn& db) {
    std::vector<schemaobject> out;
    dbstmt q(db, "select type, name, tbl_name, sql from sqlite_master");
    while (q.step()) {
        out.push_back(
            {q.get(0).value_or(""), q.get(1).value_or(""), q.get(2).value_or(""), squeezed(q.get(3).value_or(""))});
    }
    return out;
}

// What the statements above make, read back from a scratch database in
// memory: the one description that the check of a foreign file compares with,
// so that whatever is added to the statements is known to the check too.
const std::vector<schemaobject>& reference() {
    static const std::vector<schemaobject> made = [] {
        auto conn = fileengine::scratch();
        for (const char* statement : ddl) conn->execute(statement);
        for (const auto& a : additions) conn->execute(a.ddl);
        for (const auto& statement : find::index_ddl()) conn->execute(statement);
        auto out = objects(*conn);
        // A file whose index the previous version made is the shop's own until its next start rebuilds it.
        auto older = fileengine::scratch();
        for (const char* statement : ddl) older->execute(statement);
        for (const auto& a : additions) older->execute(a.ddl);
        for (const auto& statement : find::older_index_ddl()) older->execute(statement);
        for (auto& o : objects(*older)) out.push_back(std::move(o));
        return out;
    }();
    return made;
}

bool basetable(const std::string& name) { return find_table(name) != nullptr; }

// A new file that only its owner may read: the engine gives the journal the
// database file's permissions, so that is private too.
void createprivate(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST) throw dberror(dberror::kind::misuse, "文件已经存在：" + path.string());
        throw dberror(dberror::kind::notwritable, "无法建立 " + path.string() + "：" + system_words(errno));
    }
    ::fchmod(fd, 0600);
    ::close(fd);
}

}  // namespace

void build_database(const std::filesystem::path& path, const std::string& password,
                    const std::function<void(dbconn&)>& fill) {
    createprivate(path);
    try {
        // A new file has no salt yet, so it is keyed with the passphrase itself.
        auto file = fileengine::create(path, password);
        dbconn& conn = *file;
        conn.execute("begin");
        for (const char* statement : ddl) conn.execute(statement);
        for (const auto& a : additions) conn.execute(a.ddl);
        for (const auto& statement : find::index_ddl()) conn.execute(statement);
        conn.execute("insert into 自定义 (购买价格, 出租价格) values (0, 0)");
        if (fill) fill(conn);
        conn.execute("commit");
    } catch (...) {
        std::error_code ec;
        std::filesystem::remove(path, ec);
        std::filesystem::remove(path.string() + "-journal", ec);
        throw;
    }
}

void create_database(store& s) { build_database(s.file(), s.password(), {}); }

const std::vector<addition>& schema_additions() {
    static const std::vector<addition> all(std::begin(additions), std::end(additions));
    return all;
}

void upgrade_database(store& s, diskio& io) {
    if (s.onserver()) return upgrade_server_schema(s);
    migrate_legacy(s, io);
    auto conn = s.connect();
    const auto missing = [&conn] {
        std::vector<const addition*> out;
        for (const auto& a : additions) {
            dbstmt q(*conn, "select 1 from sqlite_master where type = ? and name = ?",
                     {dbvalue(std::string(a.kind)), dbvalue(std::string(a.name))});
            if (!q.step()) out.push_back(&a);
        }
        return out;
    };
    if (missing().empty()) return;
    // Another copy may be upgrading the same file: the write lock comes first,
    // then what is missing is read again under it.
    conn->execute("begin immediate");
    try {
        for (const addition* a : missing()) conn->execute(a->ddl);
        conn->execute("commit");
    } catch (const dberror&) {
        try {
            conn->execute("rollback");
        } catch (const dberror&) {
        }
        throw;
    }
}

bool check_schema(dbconn& conn, std::string* why, bool* foreign) {
    if (foreign) *foreign = false;
    const auto& known = reference();
    const auto found = objects(conn);
    for (const auto& t : schema_tables()) {
        if (t.added) continue;  // an older file lacks it until its first open by the program
        const bool there = std::any_of(found.begin(), found.end(),
                                       [&](const schemaobject& o) { return o.type == "table" && o.name == t.name; });
        if (!there) {
            if (why) *why = "数据库中缺少表“" + t.name + "”，或它的列不对！！！";
            return false;
        }
    }
    for (const auto& o : found) {
        const auto same = std::find_if(known.begin(), known.end(), [&](const schemaobject& k) {
            return k.type == o.type && k.name == o.name && k.table == o.table && k.sql == o.sql;
        });
        if (same != known.end()) continue;
        const bool ours = o.type == "table" && basetable(o.name);
        if (foreign) *foreign = !ours;
        if (why) {
            if (ours)
                *why = "数据库中缺少表“" + o.name + "”，或它的列不对！！！";
            else
                *why = "数据库中有本系统没有的内容（" + o.type + " " + o.name + "）！！！";
        }
        return false;
    }
    return true;
}

bool check_file(store& keys, const std::filesystem::path& file, std::string* why) {
    try {
        auto conn = keys.connect(file);
        if (!check_schema(*conn, why)) return false;
        if (auto* f = conn->file()) f->detach_index();
        if (!integrity_problems(*conn).empty()) {
            if (why) *why = "数据库文件已经损坏！！！";
            return false;
        }
        return true;
    } catch (const dberror& e) {
        if (why) *why = describe(e);
        return false;
    }
}

std::vector<std::string> integrity_problems(dbconn& conn) {
    std::vector<std::string> out;
    dbstmt check(conn, "pragma integrity_check");
    while (check.step()) {
        const std::string line = check.get(0).value_or("");
        // The engine also compares each full-text index with the names it reads
        // them from (or cannot, on a connection without the index's functions);
        // the tables under the index are checked as every table is.
        const auto about_index = [&line](const char* what) {
            return line.starts_with(std::string(what) + "FTS4 table main.") ||
                   line.starts_with(std::string(what) + "FTS5 table main.");
        };
        if (line == "ok" || about_index("malformed inverted index for ") ||
            about_index("unable to validate the inverted index for ")) {
            continue;
        }
        out.push_back(line);
    }
    return out;
}

bool check_database(const std::filesystem::path& file, const std::string& password, std::string* why) {
    store probe(file.parent_path(), password);
    return check_file(probe, file, why);
}

}  // namespace rentora
