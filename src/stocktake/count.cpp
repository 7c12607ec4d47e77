/*
 * Keeps one stock-take in the database and turns it into stock figures. start() writes the row
 * that marks the count open, scan() and takeback() add and remove single rows, and read() sets
 * those rows against 总数, the rentals and the journal. adjust() copies the result into 总数, while
 * abandon() discards it; both empty the two count tables, so a new count starts from nothing. The
 * writers open a transaction first and reach its connection through txnconn().
 */
#include "stocktake/count.h"

#include <charconv>
#include <map>
#include <memory>

#include "data/dbconn.h"
#include "data/dberror.h"
#include "shell/access.h"
#include "shell/ports.h"
#include "store/store.h"

namespace rentora::stocktake {

namespace {

// The one row of 盘点: its number is unique, so that two counters beginning a
// count at the same moment begin one.
constexpr long long countrow = 1;

// Accepts a number only when it fills the whole text: "12" gives 12, while "12.5", "12 " and "+3"
// give nothing, as does a value too large for long long.
std::optional<long long> whole(const std::optional<std::string>& stored) {
    if (!stored || stored->empty()) return std::nullopt;
    long long n = 0;
    const char* begin = stored->data();
    const char* end = begin + stored->size();
    const auto [at, ec] = std::from_chars(begin, end, n);
    if (ec != std::errc() || at != end) return std::nullopt;
    return n;
}

// Only A to Z change; the bytes of a Chinese character pass through untouched. "ab-1" and "AB-1"
// thus come to one key.
std::string folded(std::string s) {
    for (char& ch : s) {
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    }
    return s;
}

// Text of blanks alone returns early, because substr() throws when it is given npos as its start.
std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// To be called after a dbtxn was opened on the same store. It throws instead of letting a write
// run outside the transaction.
dbconn& txnconn(store& db) {
    const auto conn = db.transaction_connection();
    if (!conn) throw dberror(dberror::kind::misuse, "a stock-take write outside its transaction");
    return *conn;
}

// Nothing means that no count is open. A row without a time still counts as open and gives an
// empty string, so callers test the optional and not the text.
std::optional<std::string> opensince(dbconn& conn) {
    dbstmt q(conn, "select 开始时间 from 盘点 where 编号 = ?", {dbvalue(countrow)});
    if (!q.step()) return std::nullopt;
    return q.get(0).value_or("");
}

// How each kind of journal line changed a film's 总数.
struct effect {
    const char* kind;
    int delta;
};
// An undo carries the opposite sign of what it undoes. The order here is the order in which the
// kinds appear in a film's text.
constexpr effect effects[] = {{"销售", -1},     {"出租", -1},     {"归还", +1},
                              {"撤销销售", +1}, {"撤销出租", +1}, {"撤销归还", -1}};

// The journal since the count began, per film number folded: "销售 -2，归还 +1";
// of one film only when `number` is given.
std::map<std::string, std::string> changessince(dbconn& conn, const std::string& since,
                                                const std::optional<std::string>& number = std::nullopt) {
    // Tallied by film and then by kind, so three 出租 and one 撤销出租 become "出租 -3，撤销出租 +1" and are
    // not netted to -2.
    std::map<std::string, std::map<std::string, long long>> byfilm;
    dbstmt q(conn,
             number ? "select 影片编号, 交易类型 from 交易记录 where 交易时间 >= ? and 影片编号 = ?"
                    : "select 影片编号, 交易类型 from 交易记录 where 交易时间 >= ?",
             number ? dbparams{dbvalue(since), dbvalue(*number)} : dbparams{dbvalue(since)});
    while (q.step()) ++byfilm[folded(q.get(0).value_or(""))][q.get(1).value_or("")];
    std::map<std::string, std::string> out;
    for (const auto& [film, kinds] : byfilm) {
        std::string text;
        for (const auto& e : effects) {
            const auto n = kinds.find(e.kind);
            if (n == kinds.end()) continue;
            if (!text.empty()) text += "，";
            text += std::string(e.kind) + " " + signedtext(e.delta * n->second);
        }
        // A film whose lines are all of kinds outside the table, such as 盘点调整, gets no entry.
        if (!text.empty()) out[film] = text;
    }
    return out;
}

// A film of the list with its counts, for lineof().
constexpr const char* filmlist =
    "select f.rowid, f.影片编号, f.影片名称, f.总数, "
    "(select count(*) from 盘点清点 s where s.影片编号 = f.影片编号), "
    "(select count(*) from 客户日志 r where r.影片编号 = f.影片编号) "
    "from 影片资料 f ";

// Columns are taken by position, so the select list of filmlist and the indexes here must change
// together. The film's number is folded for the lookup because changessince() folds its keys.
filmline lineof(const dbstmt& films, const std::map<std::string, std::string>& changes) {
    filmline l;
    l.rowid = films.integer(0);
    l.number = films.get(1).value_or("");
    l.name = films.get(2).value_or("");
    l.expected = whole(films.get(3));
    l.counted = films.integer(4);
    l.out = films.integer(5);
    if (const auto c = changes.find(folded(l.number)); c != changes.end()) l.changes = c->second;
    return l;
}

}  // namespace

// When several films share the number, the one with the lowest rowid is taken, as scan() does, so
// both speak of the same film.
std::optional<filmline> readfilm(store& db, const std::string& since, const std::string& number) {
    auto conn = db.connect();
    const auto changes = changessince(*conn, since, number);
    dbstmt film(*conn, std::string(filmlist) + "where f.影片编号 = ? order by f.rowid limit 1", {dbvalue(number)});
    if (!film.step()) return std::nullopt;
    return lineof(film, changes);
}

std::string signedtext(long long n) { return n > 0 ? "+" + std::to_string(n) : std::to_string(n); }

std::optional<long long> filmline::difference() const {
    if (!expected) return std::nullopt;
    long long d = 0;
    // An 应有 far below zero could overflow the subtraction; the builtin reports that and no wrapped
    // number gets out. In the usual case 3 counted against 5 expected gives -2.
    if (__builtin_sub_overflow(counted, *expected, &d)) return std::nullopt;
    return d;
}

state read(dbconn& conn) {
    state s;
    dbstmt head(conn, "select 开始时间, 管理员 from 盘点 where 编号 = ?", {dbvalue(countrow)});
    if (head.step()) {
        s.open = true;
        s.since = head.get(0).value_or("");
        s.by = head.get(1).value_or("");
    }
    {
        dbstmt n(conn, "select count(*) from 盘点清点");
        if (n.step()) s.scans = n.integer(0);
    }
    // Without an open count there is no beginning to measure from, so the changes stay empty.
    const auto changes = s.open ? changessince(conn, s.since) : std::map<std::string, std::string>{};
    // A film with 总数 0 is still listed when it was scanned or has a disc out: one scan of it shows
    // a difference of +1.
    dbstmt films(conn, std::string(filmlist) +
                           "where f.总数 > 0 "
                           "or exists (select 1 from 盘点清点 s where s.影片编号 = f.影片编号) "
                           "or exists (select 1 from 客户日志 r where r.影片编号 = f.影片编号) "
                           "order by f.影片编号, f.rowid");
    while (films.step()) s.films.push_back(lineof(films, changes));
    // Codes that the database groups as equal share one entry, and min() settles which spelling is
    // shown.
    dbstmt unknown(conn,
                   "select min(s.影片编号), count(*) from 盘点清点 s "
                   "where not exists (select 1 from 影片资料 f where f.影片编号 = s.影片编号) "
                   "group by s.影片编号 order by 1");
    while (unknown.step()) s.unknown.push_back({unknown.get(0).value_or(""), unknown.integer(1)});
    return s;
}

state read(store& db) {
    // One transaction, so that the counts and the list agree while a counter writes.
    auto conn = db.connect();
    // The transaction only reads, so it ends with a rollback on success too.
    conn->beginread();
    try {
        state s = read(*conn);
        conn->rollback();
        return s;
    } catch (const dberror&) {
        // A rollback that fails as well is swallowed, so that the caller gets the first error,
        // which tells what went wrong.
        try {
            conn->rollback();
        } catch (const dberror&) {
        }
        throw;
    }
}

bool start(context& ctx) {
    dbtxn txn(ctx.db);
    dbconn& conn = txnconn(ctx.db);
    // Asked inside the transaction that inserts. An open count keeps its beginning and its
    // administrator, and the false tells the caller that it was resumed.
    if (opensince(conn)) return false;
    conn.execute("insert into 盘点 (编号, 开始时间, 管理员) values (?, ?, ?)",
                 {dbvalue(countrow), dbvalue(ctx.clock.moment()), dbvalue(ctx.shared.curadmin)});
    txn.commit();
    return true;
}

scanned scan(context& ctx, const std::string& typed) {
    scanned out;
    const std::string code = trimmed(typed);
    if (code.empty()) return out;
    dbtxn txn(ctx.db, writescope::rows);
    dbconn& conn = txnconn(ctx.db);
    if (!opensince(conn)) {
        out.result = scanresult::nocount;
        return out;
    }
    // Starts out as an unknown code exactly as typed; a matching film then replaces the result,
    // the number and the name.
    out.number = code;
    out.result = scanresult::unknown;
    {
        dbstmt film(conn, "select 影片编号, 影片名称 from 影片资料 where 影片编号 = ? order by rowid limit 1",
                    {dbvalue(code)});
        if (film.step()) {
            out.result = scanresult::film;
            out.number = film.get(0).value_or(code);
            out.name = film.get(1).value_or("");
        }
    }
    // Written for unknown codes too. A known film's row holds the stored spelling of its number,
    // not the typed one.
    conn.execute("insert into 盘点清点 (影片编号, 清点时间, 管理员) values (?, ?, ?)",
                 {dbvalue(out.number), dbvalue(ctx.clock.moment()), dbvalue(ctx.shared.curadmin)});
    // Counted after the insert, so this scan is included: with two earlier rows the answer is 3.
    dbstmt n(conn, "select count(*) from 盘点清点 where 影片编号 = ?", {dbvalue(out.number)});
    if (n.step()) out.counted = n.integer(0);
    txn.commit();
    return out;
}

bool takeback(context& ctx, const std::string& typed) {
    const std::string code = trimmed(typed);
    if (code.empty()) return false;
    dbtxn txn(ctx.db, writescope::rows);
    dbconn& conn = txnconn(ctx.db);
    // The largest rowid is taken as the newest scan. Without a scan of the code max() is null,
    // which equals no rowid, so nothing is deleted and the result is false.
    const int gone =
        conn.execute("delete from 盘点清点 where rowid = (select max(s.rowid) from 盘点清点 s where s.影片编号 = ?)",
                     {dbvalue(code)});
    txn.commit();
    return gone > 0;
}

bool abandon(context& ctx) {
    dbtxn txn(ctx.db);
    dbconn& conn = txnconn(ctx.db);
    if (!opensince(conn)) return false;
    // The scans and the count's own row go in one transaction, so neither is left without the
    // other.
    conn.execute("delete from 盘点清点");
    conn.execute("delete from 盘点");
    txn.commit();
    return true;
}

adjusted adjust(context& ctx, bool uncountedzero) {
    adjusted out;
    dbtxn txn(ctx.db);
    dbconn& conn = txnconn(ctx.db);
    // Both refusals come before the first write and leave `done` false, with the reason in words
    // for the screen.
    if (!issenior(conn, ctx.shared.adminrow)) {
        out.refusal = norights;
        return out;
    }
    if (!opensince(conn)) {
        out.refusal = "没有进行中的盘点！！！";
        return out;
    }
    // Read in the adjustment's own transaction: a sale made since the screen
    // last read is in 应有, and the difference written is the one set.
    const state now = read(conn);
    // Taken once, so that all journal lines of one adjustment bear the same time.
    const std::string moment = ctx.clock.moment();
    for (const filmline& l : now.films) {
        // With `uncountedzero` a film of 总数 4 and no scan goes on to be set to 0, a difference of
        // -4.
        if (l.counted == 0 && !uncountedzero) continue;
        // A film that agrees gets no update and no journal line. One whose 总数 is no whole number
        // cannot agree, so it is overwritten with the count.
        if (l.expected && *l.expected == l.counted) continue;
        conn.execute("update 影片资料 set 总数 = ? where rowid = ?", {dbvalue(l.counted), dbvalue(l.rowid)});
        const auto d = l.difference();
        // For 5 expected and 3 counted this reads "差异 -2（应有 5，清点 3）". It is stored in the 客户姓名
        // column of the journal line.
        const std::string said = "差异 " + (d ? signedtext(*d) : std::string("不详")) + "（应有 " +
                                 (l.expected ? std::to_string(*l.expected) : std::string("不详")) + "，清点 " +
                                 std::to_string(l.counted) + "）";
        conn.execute(
            "insert into 交易记录 (交易时间, 交易类型, 影片编号, 影片名称, 客户姓名, 金额, 管理员, 借盘时期) "
            "values (?, '盘点调整', ?, ?, ?, ?, ?, ?)",
            {dbvalue(moment), dbvalue(l.number), dbvalue(l.name), dbvalue(said), dbvalue(),
             dbvalue(ctx.shared.curadmin), dbvalue()});
        ++out.films;
    }
    // Cleared in the same transaction as the new totals, so one count cannot be applied twice. The
    // scans of unknown codes go with the rest.
    conn.execute("delete from 盘点清点");
    conn.execute("delete from 盘点");
    txn.commit();
    out.done = true;
    return out;
}

}  // namespace rentora::stocktake
