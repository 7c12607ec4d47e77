#include "engine/file/index.h"

#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>

#include "base/dberror.h"
#include "engine/file/fileengine.h"
#include "engine/file/indexrows.h"
#include "find/keys.h"
#include "find/pinyin.h"

namespace rentora::find {

namespace detail {

std::string text_arg(sqlite3_value* v) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return p != nullptr ? std::string(p, static_cast<std::size_t>(sqlite3_value_bytes(v))) : std::string();
}

// The spellings of the last name asked for: each row asks for up to sixteen.
struct spellcache {
    std::string name;
    std::vector<std::string> variants;
    const std::vector<std::string>& of(const std::string& n) {
        if (n != name || variants.empty()) {
            name = n;
            variants = initials_variants(n, spellings);
            if (variants.empty()) variants.emplace_back();
        }
        return variants;
    }
};

// rentora_runs(name): the tokens of a name and of its initials for the
// full-text index.
void runs_fn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    auto* cache = static_cast<spellcache*>(sqlite3_user_data(ctx));
    const std::string name = text_arg(argv[0]);
    const std::string out = name_runs(name, cache->of(name));
    sqlite3_result_text(ctx, out.data(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
}

// rentora_grams(name, n) and rentora_initial_grams(name, n): what the views
// of an index of the previous version read, so that a file not yet rebuilt
// is checked as it was.
void older_grams_fn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    const std::string out = older_name_grams(text_arg(argv[0]), static_cast<int>(sqlite3_value_int64(argv[1])));
    sqlite3_result_text(ctx, out.data(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
}

void older_initial_grams_fn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    auto* cache = static_cast<spellcache*>(sqlite3_user_data(ctx));
    const std::string out =
        older_initials_grams(cache->of(text_arg(argv[0])), static_cast<int>(sqlite3_value_int64(argv[1])));
    sqlite3_result_text(ctx, out.data(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
}

// rentora_spelling(name) and rentora_check(name): what the index keeps beside
// a row for the rule's check of it (pinyin.h).
void spelling_fn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    const std::string out = spelling_line(text_arg(argv[0]));
    sqlite3_result_text(ctx, out.data(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
}

void check_fn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    sqlite3_result_int64(ctx, name_check(text_arg(argv[0])));
}

// rentora_initial(name, i): the i-th spelling, or Null past the last.
void initial_fn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    auto* cache = static_cast<spellcache*>(sqlite3_user_data(ctx));
    const auto& v = cache->of(text_arg(argv[0]));
    const auto i = sqlite3_value_int64(argv[1]);
    if (i < 0 || i >= static_cast<long long>(v.size()) || v[static_cast<std::size_t>(i)].empty()) {
        return sqlite3_result_null(ctx);
    }
    const auto& s = v[static_cast<std::size_t>(i)];
    sqlite3_result_text(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

// Each statement runs on the connection the trigger fired on, inside the
// write's own statement and so undone with it.
void remove_runs(sqlite3* db, const subject& s, long long rowid) {
    engine_run(db, "delete from " + std::string(s.prefix) + "检索 where rowid = ?", {rowid});
}

void remove_initials(sqlite3* db, const subject& s, long long rowid, const std::string& name) {
    const std::string p = s.prefix;
    engine_run(db, "delete from " + p + "拼写 where 行号 = ?", {rowid});
    for (const auto& v : initials_variants(name, spellings))
        engine_run(db, "delete from " + p + "首字母 where 首字母 = ? and 行号 = ?", {v, rowid});
}

void remove_name(sqlite3* db, const subject& s, long long rowid, const std::string& name) {
    remove_runs(db, s, rowid);
    remove_initials(db, s, rowid, name);
}

void add_name(sqlite3* db, const subject& s, long long rowid, const std::string& name) {
    const std::string p = s.prefix;
    const auto variants = initials_variants(name, spellings);
    engine_run(db, "insert into " + p + "检索 (rowid, 词) values (?, ?)", {rowid, name_runs(name, variants)});
    std::string line;
    for (const auto& v : variants) line += v + ' ';
    engine_run(db, "insert or replace into " + p + "拼写 (行号, 验, 拼写) values (?, ?, ?)",
               {rowid, static_cast<long long>(name_check(name)), line});
    for (const auto& v : variants)
        engine_run(db, "insert or ignore into " + p + "首字母 (首字母, 行号) values (?, ?)", {v, rowid});
}

const char* const index_now =
    "create temp trigger if not exists 检索待办_即办 after insert on main.检索待办 "
    "when not exists (select 1 from 检索待办 where 对象 = new.对象 and 行号 = new.行号 and rowid < new.rowid) begin "
    "select rentora_index(new.对象, new.行号, new.旧名, new.新名); "
    "delete from 检索待办 where rowid = new.rowid; end";

// rentora_index(subject, rowid, old name, new name): called by the triggers
// for each film or member written; a Null name is no name (insert, delete).
void index_fn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    sqlite3* db = sqlite3_context_db_handle(ctx);
    const auto which = sqlite3_value_int64(argv[0]);
    if (which < 0 || which >= static_cast<long long>(subjects().size())) {
        return sqlite3_result_error(ctx, "rentora_index: no such subject", -1);
    }
    const subject& s = subjects()[static_cast<std::size_t>(which)];
    const long long rowid = sqlite3_value_int64(argv[1]);
    // No exception leaves the engine's call: the failure goes back as the
    // function's, and so fails the write that fired the trigger.
    try {
        if (sqlite3_value_type(argv[2]) != SQLITE_NULL) remove_name(db, s, rowid, text_arg(argv[2]));
        if (sqlite3_value_type(argv[3]) != SQLITE_NULL) add_name(db, s, rowid, text_arg(argv[3]));
    } catch (const dberror& e) {
        sqlite3_result_error(ctx, sqlite3_errmsg(db), -1);
        sqlite3_result_error_code(ctx, e.code() != 0 ? e.code() : SQLITE_ERROR);
        return;
    }
    sqlite3_result_null(ctx);
}

// True when the file's index is of this version, one row read.
// A file whose index cannot be read has none of this version.
bool current(sqlite3* db) {
    try {
        const auto q = engine_cursor(db, "select 版本 = " + std::to_string(index_version) + " from 检索状态");
        return q->step() && q->integer(0) == 1;
    } catch (const dberror&) {
        return false;
    }
}

}  // namespace detail

using namespace detail;

bool has_index(sqlite3* db) {
    return engine_cursor(db, "select 1 from sqlite_master where type = 'table' and name = '检索待办'")->step();
}

void detach(sqlite3* db) {
    for (const auto& [name, args] : {std::pair{"rentora_runs", 1}, std::pair{"rentora_initial", 2},
                                     std::pair{"rentora_grams", 2}, std::pair{"rentora_initial_grams", 2}}) {
        sqlite3_create_function_v2(db, name, args, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                   nullptr, nullptr, nullptr, nullptr);
    }
}

void attach(sqlite3* db) {
    auto* cache = new spellcache;
    // The index and the views of an older one call these, so they are marked
    // harmless: they read their arguments and nothing else. rentora_index
    // writes the index and runs only from the program's own temporary trigger.
    const int pure = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    sqlite3_create_function_v2(db, "rentora_runs", 1, pure, cache, runs_fn, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "rentora_grams", 2, pure, nullptr, older_grams_fn, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "rentora_initial_grams", 2, pure, cache, older_initial_grams_fn, nullptr, nullptr,
                               nullptr);
    sqlite3_create_function_v2(db, "rentora_initial", 2, pure, cache, initial_fn, nullptr, nullptr,
                               [](void* p) { delete static_cast<spellcache*>(p); });
    sqlite3_create_function_v2(db, "rentora_spelling", 1, pure, nullptr, spelling_fn, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "rentora_check", 1, pure, nullptr, check_fn, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "rentora_index", 4, SQLITE_UTF8, nullptr, index_fn, nullptr, nullptr, nullptr);
    // An index of another version is left as it is, its tables perhaps of
    // another kind: the names stay queued for the rebuild the start makes.
    if (!current(db)) return;
    // The file's triggers queue every write of a name; on the program's own
    // connections this one trigger indexes it at once and takes it off the
    // queue, in the same statement as the write. A file without the index
    // (older, or not ours) refuses it, and then there is nothing to keep.
    try {
        engine_run(db, index_now);
    } catch (const dberror&) {
    }
}

void pause(sqlite3* db) {
    if (!has_index(db)) return;  // nothing is queued, and the rebuild makes the index
    // Each queued name is taken off at once, so that a million of them leave
    // no pages behind: the rebuild reads the tables themselves.
    engine_run(db, "drop trigger if exists temp.检索待办_即办");
    engine_run(db,
               "create temp trigger if not exists 检索待办_稍后 after insert on main.检索待办 begin "
               "delete from 检索待办 where rowid = new.rowid; end");
}

bool stale(sqlite3* db) {
    if (!has_index(db)) return true;
    // An index that cannot be read is behind.
    try {
        const auto q = engine_cursor(db, "select (select 版本 from 检索状态) = " + std::to_string(index_version) +
                                             " and not exists (select 1 from 检索待办)");
        return !(q->step() && q->integer(0) == 1);
    } catch (const dberror&) {
        return true;
    }
}

namespace {

// The text a query of one row and column gives, empty for none or for a
// query the engine fails (a Null reads as "1": a row is there).
std::string one(sqlite3* db, const std::string& sql, const std::string& bound) {
    try {
        const auto q = engine_cursor(db, sql, {bound});
        if (!q->step()) return {};
        const auto text = q->get(0);
        return text ? std::string(text->c_str()) : "1";
    } catch (const dberror&) {
        return {};
    }
}

// The tables an FTS5 table of this index keeps its runs in (it reads its
// names from a view and keeps no sizes), as the engine makes them.
constexpr std::pair<const char*, const char*> fts5_shadows[] = {
    {"_data", "(id INTEGER PRIMARY KEY, block BLOB)"},
    {"_idx", "(segid, term, pgno, PRIMARY KEY(segid, term)) WITHOUT ROWID"},
    {"_config", "(k PRIMARY KEY, v) WITHOUT ROWID"},
};

// Drops a full-text table. The engine builds the table's object from its
// settings and the record of its segments before it can drop it, so a
// damaged or missing one would keep the table for good: its own tables are
// then made those of an empty table first (any that is gone made again, the
// record of no segments, the settings of this engine's version), after which
// the drop takes them all. Only here are the index's own tables written
// directly, the connection's guard against that lifted for these statements.
void drop_fulltext(sqlite3* db, const std::string& name) {
    const std::string drop = "drop table if exists \"" + name + "\"";
    try {
        engine_run(db, drop);
        return;
    } catch (const dberror&) {
        const std::string made = one(db, "select sql from sqlite_master where type = 'table' and name = ?", name);
        if (made.find("fts5(") == std::string::npos) throw;
    }
    int guarded = 1;
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, -1, &guarded);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 0, nullptr);
    try {
        for (const auto& [suffix, columns] : fts5_shadows) {
            const std::string shadow = name + suffix;
            if (one(db, "select 1 from sqlite_master where name = ?", shadow).empty())
                engine_run(db, "create table \"" + shadow + "\"" + columns);
        }
        // A cookie and no levels, no segments, no writes; and the version of the settings.
        engine_run(db, "insert or replace into \"" + name + "_data\" (id, block) values (10, x'00000000000000')");
        engine_run(db, "delete from \"" + name + "_config\"");
        engine_run(db, "insert into \"" + name + "_config\" (k, v) values ('version', 4)");
    } catch (const dberror&) {
        sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, guarded, nullptr);
        throw;
    }
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, guarded, nullptr);
    engine_run(db, drop);
}

}  // namespace

void drop_index(sqlite3* db) {
    // Triggers first, so that no drop below fires one; a full-text table
    // drops its own tables with it.
    static const std::pair<const char*, const char*> kinds[] = {{"create trigger ", "trigger"},
                                                                {"create virtual table ", "table"},
                                                                {"create view ", "view"},
                                                                {"create table ", "table"},
                                                                {"create index ", "index"}};
    std::vector<std::string> ddl = index_ddl();
    // And what the previous version made that this one does not.
    for (const auto& statement : older_index_ddl()) ddl.push_back(statement);
    for (const auto& [lead, kind] : kinds) {
        const std::string prefix = lead;
        for (const auto& statement : ddl) {
            if (statement.compare(0, prefix.size(), prefix) != 0) continue;
            const std::string name =
                statement.substr(prefix.size(), statement.find(' ', prefix.size()) - prefix.size());
            if (prefix == "create virtual table ")
                drop_fulltext(db, name);
            else
                engine_run(db, std::string("drop ") + kind + " if exists \"" + name + "\"");
        }
    }
}

void rebuild(sqlite3* db, const rebuildprogress& progress) {
    const int steps = static_cast<int>(rolls().size() + 2 * subjects().size() + 2);
    int step = 0;
    const auto tell = [&](const std::string& what) {
        if (progress) progress(step, steps, what);
        ++step;
    };
    tell("正在建立名称索引");
    // Whatever index the file holds goes whole, unread, and is made again as
    // this version makes it: one of another version may keep its runs in
    // tables of another kind, and a damaged one cannot be refilled.
    if (has_index(db)) drop_index(db);
    for (const auto& statement : index_ddl()) engine_run(db, statement);
    attach(db);
    // Every name is indexed below at once: the names the rolls write meanwhile
    // leave the queue as they come, and what another tool queued goes at the end.
    pause(db);
    for (const roll& r : rolls()) {
        const std::string l = r.list, t = r.table, c = r.column;
        tell("正在清点" + l);
        engine_run(db, "delete from " + l);
        engine_run(db, "insert into " + l + " (名, 次数) select " + c + ", count(*) from " + t + " where " + c +
                           " <> '' group by " + c);
    }
    std::string numbers;
    for (int i = 0; i < spellings; ++i)
        numbers += (i ? " union all select " + std::to_string(i) : std::string("select 0 i"));
    for (const auto& s : subjects()) {
        const std::string t = s.table, c = s.column, p = s.prefix;
        tell("正在为" + t + "的名称建立检索");
        engine_run(db, "insert into " + p + "检索 (" + p + "检索) values ('rebuild')");
        tell("正在为" + t + "的名称建立首字母");
        // Each row outside, its sixteen spellings inside (a cross join keeps
        // that order): the spellings of one name are then worked out once,
        // not once for each of the sixteen passes over the table.
        engine_run(db, "delete from " + p + "首字母");
        engine_run(db, "insert or ignore into " + p +
                           "首字母 (首字母, 行号) select v, r from (select rentora_initial(" + c +
                           ", n.i) v, t.rowid r from " + t + " t cross join (" + numbers + ") n) where v is not null");
        engine_run(db, "insert into " + p + "检索 (" + p + "检索) values ('optimize')");
        engine_run(db, "delete from " + p + "拼写");
        engine_run(db, "insert into " + p + "拼写 (行号, 验, 拼写) select rowid, rentora_check(" + c +
                           "), rentora_spelling(" + c + ") from " + t + " where " + c + " is not null");
    }
    tell("正在完成名称索引");
    engine_run(db, "delete from 检索待办");
    engine_run(db, "delete from 检索状态");
    engine_run(db, "insert into 检索状态 values (" + std::to_string(index_version) + ")");
    engine_run(db, "drop trigger if exists temp.检索待办_稍后");
    engine_run(db, index_now);
}

}  // namespace rentora::find
