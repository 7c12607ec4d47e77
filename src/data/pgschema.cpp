/*
 * Builds and upgrades the shop's tables on the PostgreSQL server from the same DDL the file engine
 * uses. Each create table or create index statement is matched by regex, its column list split and
 * each piece rewritten; a form that does not fit is refused with a misuse error rather than passed
 * through. Creating a fresh database and upgrading an existing one both run inside a single
 * transaction, and PostgreSQL rolls DDL back too, so a failure before the commit leaves no
 * half-built schema.
 */
#include "data/pgschema.h"

#include <regex>

#include "data/dbconn.h"
#include "data/dberror.h"
#include "data/passwords.h"
#include "data/schema.h"
#include "data/serverengine.h"
#include "data/serverfind.h"
#include "data/store.h"

namespace rentora {

namespace {

// Only commas at depth 0 separate, so "a, lower(b, c)" gives "a" and " lower(b, c)". Pieces keep
// their surrounding blanks, which callers trim.
std::vector<std::string> split_top(const std::string& list) {
    std::vector<std::string> out;
    int depth = 0;
    std::string cur;
    for (char c : list) {
        if (c == '(') ++depth;
        if (c == ')') --depth;
        if (c == ',' && depth == 0) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    // Without this return an all-blank string would reach substr with npos, which throws.
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// Takes a name, TEXT or INTEGER, then COLLATE NOCASE and UNIQUE in that order; a default or a not
// null makes it throw. "x TEXT COLLATE NOCASE UNIQUE" becomes a citext column with unique, so
// comparisons still ignore case.
std::string column_ddl(const std::string& def) {
    static const std::regex col(R"(^(\S+)\s+(TEXT|INTEGER)(\s+COLLATE\s+NOCASE)?(\s+UNIQUE)?\s*$)", std::regex::icase);
    std::smatch m;
    const std::string d = trim(def);
    if (!std::regex_match(d, m, col)) throw dberror(dberror::kind::misuse, "column not carried to the server: " + d);
    std::string type = "bigint";
    if (m[2].str() == "TEXT" || m[2].str() == "text") type = m[3].matched ? "citext" : "text";
    return quoteid(m[1].str()) + " " + type + (m[4].matched ? " unique" : "");
}

}  // namespace

namespace {

// One statement of the file's dialect in the server's.
std::string server_statement(const std::string& statement) {
    static const std::regex table(R"(^\s*create\s+table\s+(\S+)\s*\(([\s\S]*)\)\s*$)", std::regex::icase);
    static const std::regex index(R"(^\s*create\s+(unique\s+)?index\s+(\S+)\s+on\s+(\S+)\s*\(([\s\S]*)$)",
                                  std::regex::icase);
    std::smatch m;
    if (std::regex_match(statement, m, table)) {
        // PostgreSQL has no implicit rowid, yet translated inserts return it and paged reads sort
        // by it, so every table gets one here.
        std::string cols = "rowid bigserial primary key";
        for (const auto& def : split_top(m[2].str())) cols += ", " + column_ddl(def);
        return "create table " + quoteid(m[1].str()) + " (" + cols + ")";
    }
    if (std::regex_match(statement, m, index)) {
        // The column list runs to its closing parenthesis; a where clause may follow.
        const std::string rest = m[4].str();
        // The regex has already consumed the opening parenthesis, hence 1. For "a, b) where c > 0"
        // the loop stops with end at 5, just past the closing one: the first 4 characters are the
        // items, the rest is the where clause.
        int depth = 1;
        std::size_t end = 0;
        for (; end < rest.size() && depth > 0; ++end) {
            if (rest[end] == '(') ++depth;
            if (rest[end] == ')') --depth;
        }
        if (depth != 0) throw dberror(dberror::kind::misuse, "statement not carried to the server: " + statement);
        std::string items;
        for (const auto& item : split_top(rest.substr(0, end - 1))) {
            const std::string t = trim(item);
            // PostgreSQL wants an index expression in its own parentheses, while a plain column
            // name is quoted instead.
            const bool bare = t.find_first_of("( ,'") == std::string::npos;
            items += (items.empty() ? "" : ", ") + (bare ? quoteid(t) : "(" + t + ")");
        }
        // The first group carries its own trailing blank or is empty. The where clause goes
        // through pg_translate because it may use glob or typeof.
        return "create " + m[1].str() + "index " + quoteid(m[2].str()) + " on " + quoteid(m[3].str()) + " (" + items +
               ")" + pg_translate(rest.substr(end)).sql;
    }
    throw dberror(dberror::kind::misuse, "statement not carried to the server: " + statement);
}

}  // namespace

// Any kind other than "table" is looked up as an index.
bool server_has(dbconn& conn, const std::string& kind, const std::string& name) {
    const std::string sql =
        kind == "table"
            ? "select count(*) from pg_catalog.pg_tables where schemaname = current_schema() and tablename = ?"
            : "select count(*) from pg_catalog.pg_indexes where schemaname = current_schema() and indexname = ?";
    dbstmt q(conn, sql, {dbvalue(name)});
    return q.step() && q.integer(0) > 0;
}

std::vector<std::string> server_schema_statements() {
    // Must come first: the tables after it may have citext columns.
    std::vector<std::string> out = {"create extension if not exists citext"};
    for (const auto& statement : schema_statements()) out.push_back(server_statement(statement));
    for (auto& statement : server_find_statements()) out.push_back(std::move(statement));
    for (auto& statement : server_people_statements()) out.push_back(std::move(statement));
    return out;
}

void upgrade_server_schema(store& s) {
    {
        auto conn = s.connect();
        bool complete = true;
        // Once one is missing, the remaining lookups are skipped.
        for (const auto& a : schema_additions()) complete = complete && server_has(*conn, a.kind, a.name);
        complete = complete && server_has(*conn, "table", "检索待办") && server_has(*conn, "table", "导演名单");
        if (complete) return;
    }
    // Another counter may be upgrading at the same moment: the writers' turn
    // comes first, then what is missing is read again.
    dbtxn txn(s);
    auto conn = s.transaction_connection();
    for (const auto& a : schema_additions()) {
        if (!server_has(*conn, a.kind, a.name)) conn->execute(server_statement(a.ddl));
    }
    // One flag for both steps, so the names are requeued once even when both tables were missing.
    bool fill = false;
    if (!server_has(*conn, "table", "检索待办")) {
        for (const auto& statement : server_find_statements()) conn->execute(statement);
        fill = true;
    }
    if (!server_has(*conn, "table", "导演名单")) {
        for (const auto& statement : server_people_statements()) conn->execute(statement);
        recount_people(*conn);
        fill = true;
    }
    if (fill) requeue_all_names(*conn);  // the commit fills the initials
    txn.commit();
}

bool server_has_schema(store& s) { return server_has(*s.connect(), "table", "影片资料"); }

namespace {

// Needs a transaction already begun on the store by the caller, who also commits it.
void make_tables(store& s) {
    if (server_has_schema(s)) throw dberror(dberror::kind::misuse, "the server database already holds the tables");
    auto conn = s.transaction_connection();
    for (const auto& statement : server_schema_statements()) conn->execute(statement);
    conn->execute("insert into 自定义 (购买价格, 出租价格) values (0, 0)");
}

}  // namespace

void create_server_schema(store& s) {
    dbtxn txn(s);
    make_tables(s);
    txn.commit();
}

void init_server_database(store& s, const std::string& admin, const std::string& password) {
    // Hashed before the transaction begins, so that other writers do not wait on the hashing.
    const std::string login = hashpw(password, s.cost());
    const std::string unlock = hashpw(password, s.cost());
    dbtxn txn(s);
    make_tables(s);
    s.transaction_connection()->execute(
        "insert into 管理员 (名字, 密码, 级别, 解屏密码) values (?, ?, '高级管理员', ?)",
        {dbvalue(admin), dbvalue(login), dbvalue(unlock)});
    txn.commit();
}

}  // namespace rentora
