#include <string>
#include <vector>

#include "engine/file/index.h"
#include "engine/file/indexrows.h"

// What the index is made of in a file: its tables, views and triggers, in
// this version and in the one before, which a file not yet rebuilt still has.
namespace rentora::find {

namespace detail {

// The view a full-text table reads a name's runs from. The index removes a
// row by reading its runs back, so the catch-up, which removes names another
// tool has already changed or deleted, reads them for a moment from the old
// names the index holds (检索旧名, made and dropped in its transaction).
std::string source_view(const subject& s, std::size_t i, bool with_old) {
    const std::string t = s.table, c = s.column, p = s.prefix;
    const auto runs = [](const std::string& x) { return "rentora_runs(" + x + ") as 词"; };
    std::string sql = "create view " + p + "检索源 as select rowid as rowid, " + runs(c) + " from " + t + " where " +
                      c + " is not null";
    if (!with_old) return sql;
    const std::string n = std::to_string(i);
    return sql + " and rowid not in (select 行号 from 检索旧名 where 对象 = " + n +
           ") union all select 行号 as rowid, " + runs("名") + " from 检索旧名 where 对象 = " + n;
}

// A full-text table merges its segments as it grows, so that many single
// writes stay as small and quick as one rebuild.
std::string merging(const std::string& table) {
    return "insert into " + table + " (" + table + ", rank) values ('automerge', 8)";
}

}  // namespace detail

using namespace detail;

const std::vector<std::string>& index_ddl() {
    static const std::vector<std::string> ddl = [] {
        std::vector<std::string> out;
        out.push_back("create table 检索状态 (版本 INTEGER)");
        out.push_back("insert into 检索状态 values (" + std::to_string(index_version) + ")");
        out.push_back("create table 检索待办 (对象 INTEGER, 行号 INTEGER, 旧名 TEXT, 新名 TEXT)");
        // Directors and actors are found among the distinct names: each roll counts the rows that hold a name,
        // in plain SQL so that another tool keeps it right too, and its rows are indexed as films are.
        for (const roll& r : rolls()) {
            const std::string l = r.list, t = r.table, c = r.column;
            // No conflict clause: the statement that fires a trigger would impose its own on it.
            const std::string add = "insert into " + l + " (名, 次数) select new." + c + ", 0 where new." + c +
                                    " <> '' and not exists (select 1 from " + l + " where 名 = new." + c +
                                    "); update " + l + " set 次数 = 次数 + 1 where 名 = new." + c + "; ";
            const std::string drop = "update " + l + " set 次数 = 次数 - 1 where 名 = old." + c + " and old." + c +
                                     " <> ''; delete from " + l + " where 名 = old." + c + " and 次数 <= 0; ";
            out.push_back("create table " + l + " (名 TEXT COLLATE NOCASE NOT NULL UNIQUE, 次数 INTEGER NOT NULL)");
            out.push_back("create trigger " + l + "_增 after insert on " + t + " begin " + add + "end");
            out.push_back("create trigger " + l + "_删 after delete on " + t + " begin " + drop + "end");
            out.push_back("create trigger " + l + "_改 after update of " + c + " on " + t + " when old." + c +
                          " is not new." + c + " begin " + drop + add + "end");
        }
        for (std::size_t i = 0; i < subjects().size(); ++i) {
            const subject& s = subjects()[i];
            const std::string t = s.table, c = s.column, p = s.prefix, n = std::to_string(i);
            // The full-text index reads a name's runs from this view when it needs them (to remove a row, to
            // rebuild) instead of keeping a copy of its own. It keeps each run's rows and nothing else: no
            // positions (a query asks for the rows holding every run, and the rule checks each row), no columns
            // (the runs of initials are marked apart), no lengths.
            out.push_back(source_view(s, i, false));
            out.push_back("create virtual table " + p + "检索 using fts5(词, content=\"" + p +
                          "检索源\", detail=none, columnsize=0, tokenize=ascii)");
            out.push_back(merging(p + "检索"));
            out.push_back("create table " + p +
                          "首字母 (首字母 TEXT, 行号 INTEGER, PRIMARY KEY (首字母, 行号)) "
                          "without rowid");
            // Each row's spellings beside it, with the check of the name they were made from: the rule's check
            // of a row the index leads to reads them instead of working them out.
            out.push_back("create table " + p + "拼写 (行号 INTEGER PRIMARY KEY, 验 INTEGER, 拼写 TEXT)");
            const std::string queue = " begin insert into 检索待办 values (" + n + ", ";
            out.push_back("create trigger " + p + "检索_增 after insert on " + t + queue + "new.rowid, null, new." + c +
                          "); end");
            // A name leaves the index before its row changes, while the view still reads the old one.
            out.push_back("create trigger " + p + "检索_删 before delete on " + t + queue + "old.rowid, old." + c +
                          ", null); end");
            out.push_back("create trigger " + p + "检索_改前 before update of " + c + " on " + t + " when old." + c +
                          " is not new." + c + queue + "old.rowid, old." + c + ", null); end");
            out.push_back("create trigger " + p + "检索_改 after update of " + c + " on " + t + " when old." + c +
                          " is not new." + c + queue + "new.rowid, null, new." + c + "); end");
        }
        // Directors have an index of their own already; actors are found by name here.
        out.push_back("create index 演员_演员 on 演员 (演员)");
        return out;
    }();
    return ddl;
}

const std::vector<std::string>& older_index_ddl() {
    static const std::vector<std::string> ddl = [] {
        std::vector<std::string> out;
        for (const auto& statement : index_ddl()) {
            if (statement.find(" using fts5(") != std::string::npos) continue;
            if (statement.find("('automerge', 8)") != std::string::npos) continue;
            if (statement.find("拼写 (行号") != std::string::npos) continue;  // version 5's
            if (statement.compare(0, 12, "create view ") != 0) {
                out.push_back(statement);
                continue;
            }
            // Version 3: runs of two and of three, of the name and of the initials, each in a column of an
            // FTS4 table with positions.
            for (const auto& s : subjects()) {
                const std::string t = s.table, c = s.column, p = s.prefix;
                if (statement.compare(12, p.size() + 10, p + "检索源 ") != 0) continue;
                out.push_back("create view " + p + "检索源 as select rowid as rowid, rentora_grams(" + c +
                              ", 2) as 名二, rentora_grams(" + c + ", 3) as 名三, rentora_initial_grams(" + c +
                              ", 2) as 首二, rentora_initial_grams(" + c + ", 3) as 首三 from " + t + " where " + c +
                              " is not null");
                out.push_back("create virtual table " + p + "检索 using fts4(content=\"" + p +
                              "检索源\", 名二, 名三, 首二, 首三)");
            }
        }
        return out;
    }();
    return ddl;
}

}  // namespace rentora::find
