/*
 * Keeps a search index beside the name columns of two tables: a full-text table of tokens and
 * initials, and a plain table with one row per spelling. The database's own triggers count each
 * change to a name, while a connection's temporary triggers update the index and keep a second
 * count, so a change made without them leaves the two counts apart. A connection calls attach
 * before it writes; stale compares the counts and the version, and rebuild fills everything afresh
 * and sets both counts to zero.
 */
#include "find/index.h"

#include <sqlcipher/sqlite3.h>

#include <memory>

#include "data/dberror.h"
#include "find/keys.h"
#include "find/pinyin.h"

namespace rentora::find {

namespace {

// Raised when the initials table or the key forms change, so that older
// indexes are rebuilt at the next start.
constexpr int index_version = 1;
// The most spellings kept of one name. The insert, the delete and the rebuild all count up to it,
// so rows written under a larger number would be missed by a delete that works with a smaller one.
constexpr int spellings = 16;

void run(sqlite3* db, const std::string& sql) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    if (rc == SQLITE_OK) return;
    std::string text = message != nullptr ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    // The low byte is SQLite's primary result code, so an extended code is sorted the same way;
    // the full code still goes along in the error.
    throw dberror((rc & 0xff) == SQLITE_NOTADB ? dberror::kind::wrongkey : dberror::kind::engine,
                  "search index: " + text, rc);
}

std::string text_arg(sqlite3_value* v) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    // The text is fetched before its length: sqlite3_value_bytes then counts the bytes of that
    // same UTF-8 form. A null pointer gives an empty string.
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
            // A name without spellings is kept as one empty string, so that an empty list can only
            // mean that nothing has been worked out yet. Both callers have to read that entry as
            // no spelling.
            if (variants.empty()) variants.emplace_back();
        }
        return variants;
    }
};

void tokens_fn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    const std::string out = name_tokens(text_arg(argv[0]));
    sqlite3_result_text(ctx, out.data(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
}

void initials_fn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    auto* cache = static_cast<spellcache*>(sqlite3_user_data(ctx));
    const auto& v = cache->of(text_arg(argv[0]));
    // Turns the cache's single empty entry back into an empty list.
    const std::string out = initials_tokens(v.size() == 1 && v[0].empty() ? std::vector<std::string>{} : v);
    // SQLITE_TRANSIENT makes SQLite take its own copy, as the string ends with this function.
    sqlite3_result_text(ctx, out.data(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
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

// "rentora_initial(x, 0), ..., rentora_initial(x, 15)"
std::string spelling_list(const std::string& x) {
    std::string out;
    for (int i = 0; i < spellings; ++i) {
        if (i > 0) out += ", ";
        out += "rentora_initial(" + x + ", " + std::to_string(i) + ")";
    }
    return out;
}

// The same spellings as rows of v and r, for an insert to select from; those past the last have a
// Null v, which the caller must filter out.
std::string spelling_rows(const std::string& x, const std::string& rowid) {
    std::string out;
    for (int i = 0; i < spellings; ++i) {
        if (i > 0) out += " union all ";
        out += "select rentora_initial(" + x + ", " + std::to_string(i) + ") v, " + rowid + " r";
    }
    return out;
}

std::string add_steps(const subject& s, const std::string& row) {
    const std::string p = s.prefix;
    const std::string name = row + "." + s.column;
    // The docid is cleared first, since an index row already under it would make the insert fail.
    // Equal spellings of one name meet the primary key and are ignored.
    return "delete from " + p + "检索 where docid = " + row + ".rowid; insert into " + p +
           "检索 (docid, 名, 首) values (" + row + ".rowid, rentora_tokens(" + name + "), rentora_initials(" + name +
           ")); insert or ignore into " + p + "首字母 (首字母, 行号) select v, r from (" +
           spelling_rows(name, row + ".rowid") + ") where v is not null; ";
}

std::string remove_steps(const subject& s, const std::string& row) {
    const std::string p = s.prefix;
    // The old name's spellings are worked out again and named in the delete, because the table's
    // key begins with the spelling and a row number alone could not seek in it. This finds the
    // rows only while the same name still gives the same spellings.
    return "delete from " + p + "检索 where docid = " + row + ".rowid; delete from " + p + "首字母 where 行号 = " +
           row + ".rowid and 首字母 in (" + spelling_list(row + "." + s.column) + "); ";
}

std::string seen(const subject& s) {
    // Adds one for each row, as the database's own triggers do: after one insert on an attached
    // connection both counts have risen by 1 and still agree.
    return "update 检索状态 set 已索引 = 已索引 + 1 where 表 = '" + std::string(s.table) + "'; ";
}

}  // namespace

const std::vector<subject>& subjects() {
    static const std::vector<subject> all = {{"影片资料", "影片名称", "影片"}, {"客户", "客户姓名", "客户"}};
    return all;
}

const std::vector<std::string>& index_ddl() {
    static const std::vector<std::string> ddl = [] {
        std::vector<std::string> out;
        out.push_back("create table 检索状态 (表 TEXT PRIMARY KEY, 变动 INTEGER, 已索引 INTEGER, 版本 INTEGER)");
        for (const auto& s : subjects()) {
            const std::string t = s.table, c = s.column, p = s.prefix;
            out.push_back("create virtual table " + p + "检索 using fts4(名, 首)");
            out.push_back("create table " + p + "首字母 (首字母 TEXT, 行号 INTEGER, PRIMARY KEY (首字母, 行号)) "
                          "without rowid");
            // The counts start equal, so the state reads as current while the index is still
            // empty; whoever runs these statements must fill the index next, as rebuild does.
            out.push_back("insert into 检索状态 values ('" + t + "', 0, 0, " + std::to_string(index_version) + ")");
            // These triggers are stored in the database and use plain SQL only, so they also fire
            // for a program that lacks the rentora_ functions.
            const std::string bump = " begin update 检索状态 set 变动 = 变动 + 1 where 表 = '" + t + "'; end";
            out.push_back("create trigger " + p + "检索_增 after insert on " + t + bump);
            out.push_back("create trigger " + p + "检索_删 after delete on " + t + bump);
            out.push_back("create trigger " + p + "检索_改 after update of " + c + " on " + t + " when old." + c +
                          " is not new." + c + bump);
        }
        // Directors have an index of their own already; actors are found by name here.
        out.push_back("create index 演员_演员 on 演员 (演员)");
        return out;
    }();
    return ddl;
}

bool has_index(sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, "select 1 from sqlite_master where type = 'table' and name = '检索状态'", -1, &st,
                                nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(st);
        run(db, "select 1");  // raises the engine's reason
        return false;
    }
    rc = sqlite3_step(st);
    sqlite3_finalize(st);
    // Neither a row nor the end means that the read failed; reading the schema again through run
    // throws the reason if the failure lasts.
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) run(db, "select count(*) from sqlite_master");
    return rc == SQLITE_ROW;
}

void attach(sqlite3* db) {
    // Both initials functions share one cache, and only the last registration carries its deleter,
    // so it is freed once. When attach runs again, rentora_initials already points to the new
    // cache by the time replacing rentora_initial frees the old one.
    auto* cache = new spellcache;
    sqlite3_create_function_v2(db, "rentora_tokens", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, tokens_fn,
                               nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "rentora_initials", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, cache, initials_fn,
                               nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "rentora_initial", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, cache, initial_fn,
                               nullptr, nullptr, [](void* p) { delete static_cast<spellcache*>(p); });
    // Without the index tables only the functions are registered. Once they exist, the triggers
    // below can be created once per connection: a second attempt fails on their names.
    if (!has_index(db)) return;
    std::string sql;
    for (const auto& s : subjects()) {
        const std::string t = s.table, c = s.column, p = s.prefix;
        sql += "create temp trigger " + p + "检索_写 after insert on main." + t + " begin " + add_steps(s, "new") +
               seen(s) + "end; ";
        sql += "create temp trigger " + p + "检索_去 after delete on main." + t + " begin " + remove_steps(s, "old") +
               seen(s) + "end; ";
        // The old entries go before the new ones come: both share the rowid and perhaps some
        // spellings, so the other order would delete what was just added. The condition is that of
        // the stored trigger, which keeps the counts in step, and "is not" also compares Nulls.
        sql += "create temp trigger " + p + "检索_换 after update of " + c + " on main." + t + " when old." + c +
               " is not new." + c + " begin " + remove_steps(s, "old") + add_steps(s, "new") + seen(s) + "end; ";
    }
    run(db, sql);
}

bool stale(sqlite3* db) {
    if (!has_index(db)) return true;
    sqlite3_stmt* st = nullptr;
    const std::string sql = "select count(*) from 检索状态 where 变动 = 已索引 and 版本 = " +
                            std::to_string(index_version);
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return true;
    }
    // Each table must have a row with equal counts and this version. With two tables, one change
    // made without the temporary triggers leaves 1 against 0 in its row, so one row matches
    // instead of two and the index is stale.
    const bool current = sqlite3_step(st) == SQLITE_ROW &&
                         sqlite3_column_int64(st, 0) == static_cast<long long>(subjects().size());
    sqlite3_finalize(st);
    return !current;
}

void rebuild(sqlite3* db) {
    if (!has_index(db)) {
        for (const auto& statement : index_ddl()) run(db, statement);
        // An attach made before the tables existed stopped short of the triggers, so they are
        // created now.
        attach(db);
    }
    std::string numbers;
    // Builds "select 0 i union all select 1 ..." up to 15; the first select names the column i.
    for (int i = 0; i < spellings; ++i) numbers += (i ? " union all select " + std::to_string(i) : std::string("select 0 i"));
    for (const auto& s : subjects()) {
        const std::string t = s.table, c = s.column, p = s.prefix;
        // Each row is paired with the sixteen numbers and the Nulls are dropped: a name with three
        // spellings gives sixteen pairs and keeps three. The state row is replaced last, after the
        // index is filled, and by delete and insert, so a missing row is made good too. 'optimize'
        // has FTS4 merge its index into one piece.
        run(db, "delete from " + p + "检索; delete from " + p + "首字母; insert into " + p +
                    "检索 (docid, 名, 首) select rowid, rentora_tokens(" + c + "), rentora_initials(" + c + ") from " +
                    t + "; insert or ignore into " + p + "首字母 (首字母, 行号) select v, r from (select rentora_initial(" +
                    c + ", n.i) v, t.rowid r from " + t + " t, (" + numbers + ") n) where v is not null; insert into " +
                    p + "检索 (" + p + "检索) values ('optimize'); delete from 检索状态 where 表 = '" + t +
                    "'; insert into 检索状态 values ('" + t + "', 0, 0, " + std::to_string(index_version) + ");");
    }
}

}  // namespace rentora::find
