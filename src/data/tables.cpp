#include "data/tables.h"

#include <iterator>
#include <string_view>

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

const std::vector<addition>& schema_additions() {
    static const std::vector<addition> all(std::begin(additions), std::end(additions));
    return all;
}

}  // namespace rentora
