#include "engine/server/serverfind.h"

#include <algorithm>
#include <map>
#include <set>

#include "data/dbconn.h"
#include "data/nameindex.h"
#include "find/keys.h"
#include "find/pinyin.h"

namespace rentora {

namespace {

using find::pick;
using find::rank;

// Greater than any character a name can hold after the text typed.
const std::string past_all = "\xf4\x8f\xbf\xbf";

struct source {
    const char* table;
    const char* prefix;
    const char* name;
    const char* detail;  // over the row f
};
const source films{"影片资料", "影片", "影片名称",
                   "coalesce(f.\"影片编号\", '') || '　' || coalesce(f.\"影片格式\", '')"};
const source members{"客户", "客户", "客户姓名", "coalesce(f.\"客户号\", '')"};
// The distinct directors and actors, with the rows that hold each.
const source directors{"导演名单", "导演", "名", "''"};
const source actors{"演员名单", "演员", "名", "''"};
const source* const all_sources[] = {&films, &members, &directors, &actors};

std::string likepart(const std::string& text) {
    std::string out = "%";
    for (char c : find::fold(text)) {
        if (c == '%' || c == '_' || c == '\\') out += '\\';
        out += c;
    }
    return out + "%";
}

// The rows of `q` of the rank wanted, after those already found. Names that
// hold the text inside come in the order the rows were added, as on the file:
// the trigram index gives them in the order they lie on the disc, where a
// row that was changed has moved to the end.
enum class tieorder { asread, byrow };
void collect(dbstmt& q, rank wanted, const std::string& text, std::set<long long>& seen, std::vector<pick>& out,
             tieorder ties = tieorder::asread) {
    const auto limit = static_cast<std::size_t>(find::pick_limit);
    std::vector<pick> found;
    const auto room = [&] { return ties == tieorder::byrow || out.size() + found.size() < limit; };
    while (room() && q.step()) {
        const long long rowid = q.integer(0);
        if (seen.count(rowid)) continue;
        std::string name = q.get(1).value_or("");
        // The indexes lead to rows; the rule itself decides.
        if (find::rank_of(name, text) != wanted) continue;
        seen.insert(rowid);
        found.push_back({std::move(name), q.get(2).value_or(""), rowid});
    }
    if (ties == tieorder::byrow) {
        std::sort(found.begin(), found.end(), [](const pick& a, const pick& b) { return a.rowid < b.rowid; });
    }
    for (auto& p : found) {
        if (out.size() >= limit) break;
        out.push_back(std::move(p));
    }
}

std::vector<pick> complete(dbconn& conn, const source& s, const std::string& text) {
    std::vector<pick> out;
    std::set<long long> seen;
    const std::string name = std::string("f.\"") + s.name + "\"";
    const std::string select = "select f.rowid, " + name + ", " + s.detail + " from ";
    const std::string initials =
        std::string("\"") + s.prefix + "首字母\" k join \"" + s.table + "\" f on f.rowid = k.\"行号\"";
    const std::string table = std::string("\"") + s.table + "\" f";
    {
        dbstmt q(conn, select + table + " where " + name + " >= ? and " + name + " < ? order by " + name + " limit 200",
                 {dbvalue(text), dbvalue(text + past_all)});
        collect(q, rank::starts, text, seen, out);
    }
    const bool letters = find::initials_text(text);
    const std::string low = find::fold(text);
    if (letters && static_cast<int>(out.size()) < find::pick_limit) {
        dbstmt q(conn,
                 select + initials + " where k.\"首字母\" >= ? and k.\"首字母\" < ? order by k.\"首字母\" limit 200",
                 {dbvalue(low), dbvalue(low + "\x7f")});
        collect(q, rank::initials_start, text, seen, out);
    }
    if (static_cast<int>(out.size()) < find::pick_limit) {
        dbstmt q(conn, select + table + " where lower(" + name + "::text) like ? escape '\\' limit 200",
                 {dbvalue(likepart(text))});
        collect(q, rank::contains, text, seen, out, tieorder::byrow);
    }
    if (letters && static_cast<int>(out.size()) < find::pick_limit) {
        dbstmt q(conn, select + initials + " where k.\"首字母\" like ? escape '\\' limit 200",
                 {dbvalue(likepart(text))});
        collect(q, rank::initials_contain, text, seen, out, tieorder::byrow);
    }
    return out;
}

std::vector<pick> admins(dbconn& conn, const std::string& text) {
    std::vector<std::pair<rank, pick>> all;
    dbstmt q(conn, "select rowid, 名字, 级别 from 管理员");
    while (q.step()) {
        pick p{q.get(1).value_or(""), q.get(2).value_or(""), q.integer(0)};
        const rank r = find::rank_of(p.name, text);
        if (r != rank::none) all.emplace_back(r, std::move(p));
    }
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second.name < b.second.name;
    });
    std::vector<pick> out;
    for (auto& [r, p] : all) {
        if (static_cast<int>(out.size()) >= find::pick_limit) break;
        out.push_back(std::move(p));
    }
    return out;
}

}  // namespace

namespace {

// A name's initials table, its trigram index and, on its table, the index of
// a part of the name.
void name_tables(const source& s, std::vector<std::string>& out) {
    const std::string t = std::string(s.prefix) + "首字母";
    out.push_back("create table \"" + t + "\" (rowid bigserial primary key, \"行号\" bigint, \"首字母\" text)");
    out.push_back("create index \"" + t + "_首字母\" on \"" + t + "\" (\"首字母\")");
    out.push_back("create index \"" + t + "_行号\" on \"" + t + "\" (\"行号\")");
    out.push_back("create index \"" + t + "_含\" on \"" + t + "\" using gin (\"首字母\" gin_trgm_ops)");
    out.push_back("create index \"" + std::string(s.table) + "_名称含\" on \"" + s.table + "\" using gin ((lower(\"" +
                  s.name + "\"::text)) gin_trgm_ops)");
    out.push_back("create trigger \"" + std::string(s.table) + "_检索\" after insert or delete or update of \"" +
                  s.name + "\" on \"" + s.table + "\" for each row execute function \"检索入队\"()");
}

// Said by each transaction that queues a name, for its own commit to see.
constexpr const char* queued_flag = "rentora.queued";

}  // namespace

std::string server_queue_function() {
    // The flag is the transaction's own (set_config's third argument): it is
    // gone at its end, and no other session sees it.
    return std::string(
               "create or replace function \"检索入队\"() returns trigger language plpgsql as $body$ begin "
               "perform set_config('") +
           queued_flag +
           "', 'on', true); "
           "if TG_OP = 'DELETE' then insert into \"检索待办\" (\"表\", \"行号\") values (TG_TABLE_NAME, old.rowid); "
           "return old; "
           "end if; insert into \"检索待办\" (\"表\", \"行号\") values (TG_TABLE_NAME, new.rowid); return new; end "
           "$body$";
}

bool server_queue_flagged(dbconn& conn) {
    dbstmt q(conn,
             "select count(*) from pg_catalog.pg_proc where pronamespace = current_schema()::regnamespace and "
             "proname = '检索入队' and position(? in prosrc) > 0",
             {dbvalue(std::string(queued_flag))});
    return q.step() && q.integer(0) > 0;
}

std::vector<std::string> server_find_statements() {
    std::vector<std::string> out = {"create extension if not exists pg_trgm"};
    out.push_back("create table \"检索待办\" (rowid bigserial primary key, \"表\" text, \"行号\" bigint)");
    out.push_back(server_queue_function());
    for (const source* s : {&films, &members}) name_tables(*s, out);
    return out;
}

std::vector<std::string> server_people_statements() {
    std::vector<std::string> out;
    for (const auto& r : find::rolls()) {
        const std::string l = r.list, t = r.table, c = r.column;
        out.push_back("create table \"" + l +
                      "\" (rowid bigserial primary key, \"名\" citext not null unique, \"次数\" bigint not null)");
        // Counts the rows holding each name, as the file's triggers do.
        out.push_back("create function \"" + l +
                      "计数\"() returns trigger language plpgsql as $body$ begin "
                      "if TG_OP <> 'INSERT' and old.\"" +
                      c +
                      "\" <> '' then "
                      "update \"" +
                      l + "\" set \"次数\" = \"次数\" - 1 where \"名\" = old.\"" + c +
                      "\"; "
                      "delete from \"" +
                      l + "\" where \"名\" = old.\"" + c +
                      "\" and \"次数\" <= 0; end if; "
                      "if TG_OP <> 'DELETE' and new.\"" +
                      c +
                      "\" <> '' then "
                      "insert into \"" +
                      l + "\" (\"名\", \"次数\") values (new.\"" + c +
                      "\", 1) on conflict (\"名\") "
                      "do update set \"次数\" = \"" +
                      l + "\".\"次数\" + 1; end if; return null; end $body$");
        out.push_back("create trigger \"" + l + "_增删\" after insert or delete on \"" + t +
                      "\" for each row execute function \"" + l + "计数\"()");
        out.push_back("create trigger \"" + l + "_改\" after update of \"" + c + "\" on \"" + t +
                      "\" for each row when (old.\"" + c + "\" is distinct from new.\"" + c +
                      "\") execute function \"" + l + "计数\"()");
    }
    for (const source* s : {&directors, &actors}) name_tables(*s, out);
    return out;
}

void recount_people(dbconn& conn) {
    for (const auto& r : find::rolls()) {
        const std::string l = r.list, t = r.table, c = r.column;
        conn.execute("delete from \"" + l + "\"");
        conn.execute("insert into \"" + l + "\" (\"名\", \"次数\") select \"" + c + "\", count(*) from \"" + t +
                     "\" where \"" + c + "\" <> '' group by \"" + c + "\"");
    }
}

namespace {

// A text array literal of the server's, each element quoted.
std::string array_literal(const std::vector<std::string>& items) {
    std::string out = "{";
    for (const auto& item : items) {
        if (out.size() > 1) out += ',';
        out += '"';
        for (char c : item) {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
        out += '"';
    }
    return out + "}";
}

// The initials of the rows `name` reads (rowid, name), written after those
// rows' old ones (`ids`, a bigint array literal) are removed.
void fill_batch(dbconn& conn, const source& s, const dbvalue& ids, dbstmt& name, bool fresh = false) {
    const std::string t = std::string("\"") + s.prefix + "首字母\"";
    if (!fresh) conn.execute("delete from " + t + " where \"行号\" = any(?::bigint[])", {ids});
    std::vector<std::string> numbers, initials;
    while (name.step()) {
        if (name.null(1)) continue;
        const std::string row = std::to_string(name.integer(0));
        for (auto& v : find::initials_variants(name.get(1).value_or(""))) {
            numbers.push_back(row);
            initials.push_back(std::move(v));
        }
    }
    if (initials.empty()) return;
    conn.execute("insert into " + t + " (\"行号\", \"首字母\") select * from unnest(?::bigint[], ?::text[])",
                 {dbvalue(array_literal(numbers)), dbvalue(array_literal(initials))});
}

constexpr std::size_t batch = 20000;

// The queue's rows taken by `claim` (a delete that hands back what it took, so
// that two drains at once never fill the same entry twice), filled in: a few
// statements for each table, however many names, so that a reindex of a
// large shop costs what its rows cost rather than three round trips each.
void fill_queued(dbconn& conn, const std::string& claim, const dbparams& params = {}) {
    std::map<const source*, std::set<long long>> queued;
    {
        dbstmt q(conn, claim, params);
        while (q.step()) {
            const std::string table = q.get(0).value_or("");
            for (const source* s : all_sources) {
                if (table == s->table) queued[s].insert(q.integer(1));
            }
        }
    }
    for (const auto& [s, all] : queued) {
        std::vector<std::string> rows;
        std::size_t n = 0;
        for (long long row : all) {
            if (n++ % batch == 0) rows.emplace_back();
            rows.back() += (rows.back().empty() ? "" : ",") + std::to_string(row);
        }
        for (const auto& some : rows) {
            const dbvalue ids("{" + some + "}");
            dbstmt name(conn,
                        std::string("select rowid, \"") + s->name + "\" from \"" + s->table +
                            "\" where rowid = any(?::bigint[]) and \"" + s->name + "\" is not null",
                        {ids});
            fill_batch(conn, *s, ids, name);
        }
    }
}

}  // namespace

void drain_own_names(dbconn& conn) {
    // A row's xmin is the transaction that inserted it; the program makes no
    // savepoints, whose rows would carry a transaction number of their own.
    // A transaction that wrote nothing has no number and queued nothing.
    // A transaction that queued nothing (every sale, rental and return) does
    // not look at the queue at all: the flag is tested once, before any row
    // is read. Without it, each commit read the whole table, and after a
    // reindex or a large import its pages stay full of dead rows until the
    // server's vacuum comes round: 80 ms a commit at 2 million names.
    fill_queued(conn, std::string("delete from \"检索待办\" where current_setting('") + queued_flag +
                          "', true) = 'on' and xmin = pg_current_xact_id_if_assigned()::xid "
                          "returning \"表\", \"行号\"");
}

std::string server_own_queue() {
    return std::string("select case when current_setting('") + queued_flag +
           "', true) = 'on' then pg_current_xact_id_if_assigned()::xid::text end";
}

void drain_names_of(dbconn& conn, const std::string& transaction) {
    fill_queued(conn, "delete from \"检索待办\" where xmin = ?::xid returning \"表\", \"行号\"",
                {dbvalue(transaction)});
}

void drain_name_queue(dbconn& conn) { fill_queued(conn, "delete from \"检索待办\" returning \"表\", \"行号\""); }

void requeue_all_names(dbconn& conn) {
    // Queued here without the triggers: the commit is told as they would tell it.
    conn.execute(std::string("select set_config('") + queued_flag + "', 'on', true)");
    for (const source* s : all_sources) {
        conn.execute(std::string("delete from \"") + s->prefix + "首字母\"");
        conn.execute(std::string("insert into \"检索待办\" (\"表\", \"行号\") select '") + s->table +
                     "', rowid from \"" + s->table + "\"");
    }
}

namespace {
void refill_all_names(dbconn& conn);
}  // namespace

void recount_and_refill(dbconn& conn) {
    // The lists' own triggers, which would queue each name as it is counted, are off meanwhile.
    for (const auto& r : find::rolls())
        conn.execute("alter table \"" + std::string(r.list) + "\" disable trigger user");
    recount_people(conn);
    for (const auto& r : find::rolls()) conn.execute("alter table \"" + std::string(r.list) + "\" enable trigger user");
    refill_all_names(conn);
}

namespace {

void refill_all_names(dbconn& conn) {
    for (const source* s : all_sources) {
        // Its indexes go and are made again once the rows are in: built in
        // one sort each, not grown a row at a time (the trigram index above
        // all, which grows ever slower as it fills).
        const std::string t = std::string(s->prefix) + "首字母";
        std::vector<std::string> made, indexes;
        name_tables(*s, made);
        for (auto& statement : made) {
            if (statement.rfind("create index \"" + t + "_", 0) == 0) indexes.push_back(std::move(statement));
        }
        for (const auto& statement : indexes) {
            const std::size_t from = std::string("create index ").size();
            conn.execute("drop index if exists " + statement.substr(from, statement.find('"', from + 1) - from + 1));
        }
        conn.execute("delete from \"" + t + "\"");
        // A page of rows at a time by rowid: what is held stays the same at any size of shop.
        for (long long after = 0;;) {
            std::string ids;
            {
                dbstmt page(conn,
                            std::string("select rowid from \"") + s->table +
                                "\" where rowid > ? order by rowid limit " + std::to_string(batch),
                            {dbvalue(after)});
                while (page.step()) {
                    after = page.integer(0);
                    ids += (ids.empty() ? "" : ",") + std::to_string(after);
                }
            }
            if (ids.empty()) break;
            const dbvalue some("{" + ids + "}");
            dbstmt name(conn,
                        std::string("select rowid, \"") + s->name + "\" from \"" + s->table +
                            "\" where rowid = any(?::bigint[])",
                        {some});
            fill_batch(conn, *s, some, name, true);
        }
        for (const auto& statement : indexes) conn.execute(statement);
    }
}

}  // namespace

std::vector<pick> server_pick(dbconn& conn, const std::string& column, const std::string& text) {
    if (column == "影片名称") return complete(conn, films, text);
    if (column == "客户姓名") return complete(conn, members, text);
    if (column == "名字") return admins(conn, text);
    if (column == "导演") return complete(conn, directors, text);
    if (column == "演员") return complete(conn, actors, text);
    return {};
}

}  // namespace rentora
