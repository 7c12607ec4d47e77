/*
 * Builds the SQL that makes a counter's login, sets its password and keeps the journal tables
 * append-only in two ways, by revoked rights and by triggers. The statement builders only return
 * lists, to be run in order on the owner's connection; the grant and password functions execute
 * theirs. Rights, triggers and the check for lacking triggers share one table list, and role names
 * are checked before they enter the SQL text.
 */
#include "engine/server/pgroles.h"

#include <libpq-fe.h>

#include "data/dbconn.h"
#include "data/dberror.h"
#include "engine/server/serverengine.h"

namespace rentora {

namespace {

// Each statement of a do-block runs in the schema the owner's session uses.
std::string in_schema(const std::string& role, const std::string& what) {
    return "do $body$ begin execute format('" + what + "', current_schema(), '" + role + "'); end $body$";
}

}  // namespace

const std::vector<std::string>& append_only_tables() {
    static const std::vector<std::string> tables = {"交易记录", "撤销记录", "交班记录"};
    return tables;
}

bool counter_role_name(const std::string& name) {
    // The test is on bytes, so letters outside ASCII fail too: kasse_2 passes, Kasse2 and 2kasse
    // do not.
    if (name.empty() || name.size() > 63 || name[0] < 'a' || name[0] > 'z') return false;
    for (char c : name) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    }
    return true;
}

std::vector<std::string> counter_role_statements(const std::string& role) {
    if (!counter_role_name(role)) throw dberror(dberror::kind::misuse, "柜台用户名只能由小写字母、数字和 _ 组成");
    // The role is made first because the grants name it. The default privileges reach only objects
    // created later by the role that runs these statements.
    std::vector<std::string> out = {
        "do $body$ begin if not exists (select from pg_catalog.pg_roles where rolname = '" + role +
            "') then create role " + quoteid(role) + " login; end if; end $body$",
        // Its rows only: no table of its own, no change of a table's shape.
        in_schema(role, "revoke create on schema %I from %I"),
        in_schema(role, "grant usage on schema %I to %I"),
        in_schema(role, "grant select, insert, update, delete on all tables in schema %I to %I"),
        in_schema(role, "grant usage, select on all sequences in schema %I to %I"),
        in_schema(role, "alter default privileges in schema %I grant select, insert, update, delete on tables to %I"),
        in_schema(role, "alter default privileges in schema %I grant usage, select on sequences to %I"),
    };
    // These must follow the grant on all tables, which hands out update and delete on the journals
    // as well and would undo an earlier revoke.
    for (const auto& t : append_only_tables()) {
        out.push_back("revoke update, delete, truncate on " + quoteid(t) + " from " + quoteid(role));
    }
    return out;
}

void grant_counter_role(dbconn& owner, const std::string& role) {
    // No transaction is opened here: for all of the statements or none, the caller must hold one.
    for (const auto& statement : counter_role_statements(role)) owner.execute(statement);
}

void set_counter_password(dbconn& owner, const std::string& role, const std::string& password) {
    if (!counter_role_name(role)) throw dberror(dberror::kind::misuse, "柜台用户名只能由小写字母、数字和 _ 组成");
    auto* server = dynamic_cast<serverengine*>(&owner);
    if (server == nullptr) throw dberror(dberror::kind::misuse, "a counter role is the server's");
    // Hashed here by libpq in the server's own scheme: the statement, and any
    // log of it, holds the hash, never the password.
    char* hashed = PQencryptPasswordConn(server->session().handle(), password.c_str(), role.c_str(), nullptr);
    if (hashed == nullptr) throw dberror(dberror::kind::engine, "无法为柜台用户的密码算出散列值");
    const std::string text = hashed;
    PQfreemem(hashed);
    if (text.find('\'') != std::string::npos) throw dberror(dberror::kind::engine, "柜台用户密码的散列值不合规则");
    owner.execute("alter role " + quoteid(role) + " password '" + text + "'");
}

// The function comes first since the triggers name it. It may be replaced, but creating a trigger
// that exists fails, so `tables` must name only tables without them. A delete returns old because
// new is null there, and a null from a row trigger would silently skip the row.
std::vector<std::string> append_only_statements(const std::vector<std::string>& tables) {
    std::vector<std::string> out = {
        "create or replace function \"只许追加\"() returns trigger language plpgsql as $body$ begin "
        "if current_user <> (select r.rolname from pg_catalog.pg_class c join pg_catalog.pg_roles r "
        "on r.oid = c.relowner where c.oid = TG_RELID) then "
        "raise exception using errcode = '42501', message = 'the lines of ' || TG_TABLE_NAME || ' are kept as they "
        "are'; end if; if TG_OP = 'DELETE' then return old; end if; return new; end $body$",
    };
    for (const auto& t : tables) {
        out.push_back("create trigger " + quoteid(t + "_只许追加") + " before update or delete on " + quoteid(t) +
                      " for each row execute function \"只许追加\"()");
        // Truncate fires no row triggers, so it needs a statement trigger of its own.
        out.push_back("create trigger " + quoteid(t + "_不许清空") + " before truncate on " + quoteid(t) +
                      " for each statement execute function \"只许追加\"()");
    }
    return out;
}

std::vector<std::string> append_only_statements() { return append_only_statements(append_only_tables()); }

std::vector<std::string> missing_append_only(dbconn& conn) {
    std::vector<std::string> missing;
    for (const auto& t : append_only_tables()) {
        // The trigger's name carries the table's, so name and schema are enough to find it.
        dbstmt q(conn,
                 "select count(*) from pg_catalog.pg_trigger g join pg_catalog.pg_class c on c.oid = g.tgrelid "
                 "where c.relnamespace = current_schema()::regnamespace and g.tgname = ?",
                 {dbvalue(t + "_只许追加")});
        if (!(q.step() && q.integer(0) > 0)) missing.push_back(t);
    }
    return missing;
}

}  // namespace rentora
