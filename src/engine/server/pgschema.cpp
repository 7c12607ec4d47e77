#include "engine/server/pgschema.h"

#include <string_view>

#include "data/dbconn.h"
#include "data/dberror.h"
#include "data/tables.h"
#include "engine/server/pgroles.h"
#include "engine/server/serverengine.h"
#include "engine/server/serverfind.h"

namespace rentora {

namespace {

// The server's journal keeps each counter action's own number beside its line,
// so that a counter that lost the commit's answer can ask whether it was kept;
// the line takes it from the action's setting, so no statement names it. Other
// writers (a copy, a migration) leave it empty. The file has no such column.
std::string action_column() {
    return "动作号 text unique default nullif(current_setting('" + std::string(action_setting) + "', true), '')";
}

bool server_has_column(dbconn& conn, const std::string& table, const std::string& column) {
    dbstmt q(conn,
             "select count(*) from information_schema.columns where table_schema = current_schema() and "
             "table_name = ? and column_name = ?",
             {dbvalue(table), dbvalue(column)});
    return q.step() && q.integer(0) > 0;
}

// A table on the server: its columns in the file's order, after a first
// column "rowid" that keeps the order rows were added in; text that ignores
// the case of Latin letters only is citext (under the C locale).
std::string server_table(const table& t) {
    std::string cols = "rowid bigserial primary key";
    for (const auto& c : t.columns) {
        cols += ", " + quoteid(c.name) + " " + (c.number ? "bigint" : c.exact ? "text" : "citext");
        if (c.unique) cols += " unique";
    }
    if (t.name == "交易记录") cols += ", " + action_column();
    return "create table " + quoteid(t.name) + " (" + cols + ")";
}

}  // namespace

bool server_has(dbconn& conn, const std::string& kind, const std::string& name) {
    const std::string sql =
        kind == "table"
            ? "select count(*) from pg_catalog.pg_tables where schemaname = current_schema() and tablename = ?"
            : "select count(*) from pg_catalog.pg_indexes where schemaname = current_schema() and indexname = ?";
    dbstmt q(conn, sql, {dbvalue(name)});
    return q.step() && q.integer(0) > 0;
}

std::vector<std::string> server_schema_statements() {
    std::vector<std::string> out = {"create extension if not exists citext"};
    for (const auto& t : schema_tables()) {
        if (!t.added) out.push_back(server_table(t));
    }
    for (const auto& a : schema_additions()) {
        if (std::string_view(a.kind) == "table") out.push_back(server_table(*find_table(a.name)));
    }
    for (auto& statement : server_index_statements()) out.push_back(std::move(statement));
    for (auto& statement : server_find_statements()) out.push_back(std::move(statement));
    for (auto& statement : server_people_statements()) out.push_back(std::move(statement));
    for (auto& statement : append_only_statements()) out.push_back(std::move(statement));
    return out;
}

bool server_schema_complete(dbconn& conn) {
    for (const auto& a : schema_additions()) {
        if (!server_has(conn, a.kind, a.name)) return false;
    }
    return server_has(conn, "table", "检索待办") && server_has(conn, "table", "导演名单") &&
           server_queue_flagged(conn) && server_has_column(conn, "交易记录", "动作号") &&
           missing_append_only(conn).empty();
}

void add_missing_server_schema(dbconn& conn) {
    for (const auto& a : schema_additions()) {
        if (server_has(conn, a.kind, a.name)) continue;
        const bool table = std::string_view(a.kind) == "table";
        conn.execute(table ? server_table(*find_table(a.name)) : a.server != nullptr ? a.server : a.ddl);
    }
    if (!server_has_column(conn, "交易记录", "动作号")) {
        conn.execute("alter table 交易记录 add column " + action_column());
    }
    if (const auto bare = missing_append_only(conn); !bare.empty()) {
        for (const auto& statement : append_only_statements(bare)) conn.execute(statement);
    }
    bool fill = false;
    if (!server_has(conn, "table", "检索待办")) {
        for (const auto& statement : server_find_statements()) conn.execute(statement);
        fill = true;
    } else if (!server_queue_flagged(conn)) {
        conn.execute(server_queue_function());
    }
    if (!server_has(conn, "table", "导演名单")) {
        for (const auto& statement : server_people_statements()) conn.execute(statement);
        recount_people(conn);
        fill = true;
    }
    if (fill) requeue_all_names(conn);  // the commit fills the initials
}

void make_server_tables(dbconn& conn) {
    if (server_has(conn, "table", "影片资料"))
        throw dberror(dberror::kind::misuse, "服务器上的数据库已经有本系统的数据表");
    for (const auto& statement : server_schema_statements()) conn.execute(statement);
    conn.execute("insert into 自定义 (购买价格, 出租价格) values (0, 0)");
}

}  // namespace rentora
