#include "counter/undo.h"

#include <pwd.h>
#include <unistd.h>

#include <array>

#include "counter/stock.h"
#include "data/dbconn.h"
#include "data/dberror.h"
#include "data/rowlocks.h"
#include "shell/access.h"
#include "shell/ports.h"
#include "store/journal.h"
#include "store/schema.h"
#include "store/store.h"

namespace rentora {

namespace {

constexpr const char* notsenior = "只有高级管理员才能撤销交易，普通管理员不能撤销！！！";
constexpr const char* nothingtoday = "今天还没有可以撤销的交易！！！";
constexpr const char* noline = "没有这一笔交易！！！";
constexpr const char* anundo = "这一笔是撤销记录：撤销不能再撤销！！！";
constexpr const char* notundoable = "这一笔不是销售、出租或归还，不能撤销！！！";
constexpr const char* nottoday = "只能撤销今天的交易，这一笔不是今天的！！！";
constexpr const char* twice = "这一笔交易已经撤销过了，不能重复撤销！！！";
constexpr const char* backalready = "这次出租的光盘已经归还，请先撤销那一笔归还！！！";
constexpr const char* badstock = "该影片的总数不是整数，无法更改库存，不能撤销！！！";
constexpr const char* filmgone = "\n此影片已不在光盘资料中，影片总数无法更改。";
constexpr const char* badamount = "这一笔的金额不是本系统能写下的金额，不能撤销！！！";
constexpr const char* notthefilm = "这一笔的影片已经改了编号或名称，无法确定是哪一部影片，不能撤销！！！";

std::shared_ptr<dbconn> txnconn(store& db) {
    const auto conn = db.transaction_connection();
    if (!conn) throw dberror(dberror::kind::misuse, "an undo outside its transaction");
    return conn;
}

std::optional<journalline> readline(dbconn& conn, long long rowid) {
    dbstmt q(conn,
             "select rowid, 交易时间, 交易类型, 影片编号, 影片名称, 客户姓名, 管理员, 金额, 借盘时期 from 交易记录 "
             "where rowid = ?",
             {dbvalue(rowid)});
    if (!q.step()) return std::nullopt;
    journalline l;
    l.rowid = q.integer(0);
    l.when = q.get(1).value_or("");
    l.kind = q.get(2).value_or("");
    l.number = q.get(3).value_or("");
    l.name = q.get(4).value_or("");
    l.customer = q.get(5).value_or("");
    l.admin = q.get(6).value_or("");
    l.charged = q.get(7);
    l.dateout = q.get(8);
    return l;
}

dbvalue opt(const std::optional<std::string>& v) { return v ? dbvalue(*v) : dbvalue(); }

// The amount taken off: the one charged, negated; none stays none.
dbvalue takenoff(const std::optional<std::string>& charged) {
    const auto n = shifted(charged, 0);
    if (!n) return dbvalue();
    return dbvalue(-*n);
}

}  // namespace

std::string thiscounter() {
    std::array<char, 256> host{};
    if (::gethostname(host.data(), host.size() - 1) != 0) host[0] = '\0';
    const passwd* user = ::getpwuid(::geteuid());
    return std::string(host.data()) + "/" + (user != nullptr ? user->pw_name : std::to_string(::geteuid()));
}

std::string linetext(const journalline& l) {
    std::string when = l.when;
    if (when.size() > 10 && when[10] == 'T') when[10] = ' ';
    std::string out = "时间：" + when + "\n类型：" + l.kind + "\n影片：" + l.name + "（" + l.number + "）";
    if (!l.customer.empty()) out += "\n客户：" + l.customer;
    if (l.charged) out += "\n金额：" + *l.charged + " 元";
    out += "\n管理员：" + l.admin;
    return out;
}

undodesk::undodesk(context& ctx) : ctx_(ctx) {}

bool undodesk::last_click() {
    const std::string today = ctx_.clock.today();
    std::optional<long long> newest;
    try {
        dbtxn txn(ctx_.db, writescope::rows);
        const auto conn = txnconn(ctx_.db);
        if (!issenior(*conn, ctx_.shared.adminrow)) {
            ctx_.msg.show(notsenior, icon::information);
            return false;
        }
        // The times of a day all sort between its date followed by "T" and by
        // "U". A line no counter claims was written before counters were told
        // apart, by this one as likely as by any.
        dbstmt q(*conn,
                 "select j.rowid from 交易记录 j left join 柜台记录 c on c.交易号 = j.rowid "
                 "where j.交易时间 >= ? and j.交易时间 < ? and (c.柜台 = ? or c.柜台 is null) "
                 "and j.交易类型 not like '撤销%' "
                 "and not exists (select 1 from 撤销记录 u where u.交易号 = j.rowid) "
                 "order by j.交易时间 desc, j.rowid desc limit 1",
                 {dbvalue(today + "T"), dbvalue(today + "U"), dbvalue(ctx_.shared.counter)});
        if (q.step()) newest = q.integer(0);
    } catch (const dberror& e) {
        ctx_.msg.show("撤销失败，数据库没有任何改动。\n" + describe(e), icon::information);
        return false;
    }
    if (!newest) {
        ctx_.msg.show(nothingtoday, icon::information);
        return false;
    }
    return undo(*newest);
}

bool undodesk::line_click(long long rowid) { return undo(rowid); }

std::optional<std::string> undodesk::refusal(const std::optional<journalline>& line) {
    const auto conn = txnconn(ctx_.db);
    // The level is read at each undo, in its own transaction, so that an
    // account demoted since the screen opened undoes nothing.
    if (!issenior(*conn, ctx_.shared.adminrow)) return notsenior;
    if (!line) return noline;
    if (line->kind.rfind(undoprefix, 0) == 0) return anundo;
    if (line->kind != "销售" && line->kind != "出租" && line->kind != "归还") return notundoable;
    if (line->when.substr(0, 10) != ctx_.clock.today()) return nottoday;
    // The lowest integer has no negation to take off: no price the program takes comes near it.
    if (const auto n = shifted(line->charged, 0); n && *n == std::numeric_limits<long long>::min()) return badamount;
    dbstmt undone(*conn, "select 撤销号 from 撤销记录 where 交易号 = ?", {dbvalue(line->rowid)});
    if (undone.step()) return twice;
    return std::nullopt;
}

bool undodesk::undo(long long rowid) {
    std::optional<journalline> line;
    try {
        // Tried first in a transaction that is then dropped, so that nobody
        // is asked about a line that cannot be undone; all of it is done
        // again under the write once the senior has agreed.
        dbtxn look(ctx_.db, writescope::rows);
        // The trial writes what the undo would: behind another senior's undo
        // of the same line, so that it sees that undo rather than clash with it.
        lock_journal_line(*txnconn(ctx_.db), rowid);
        line = readline(*txnconn(ctx_.db), rowid);
        std::string why;
        if (const auto refused = refusal(line))
            why = *refused;
        else if (std::string trial; !reverse(*line, trial))
            why = trial;
        if (!why.empty()) {
            ctx_.msg.show(why, icon::information);
            return false;
        }
    } catch (const dberror& e) {
        ctx_.msg.show("撤销失败，数据库没有任何改动。\n" + describe(e), icon::information);
        return false;
    }
    if (!ctx_.msg.ask("确定要撤销这一笔交易吗？\n" + linetext(*line))) return false;
    std::string outcome;
    bool done = false;
    try {
        dbtxn txn(ctx_.db, writescope::rows);
        // Two seniors undoing the same line take turns: the second sees the first's undo.
        lock_journal_line(*txnconn(ctx_.db), rowid);
        line = readline(*txnconn(ctx_.db), rowid);
        if (const auto why = refusal(line)) {
            outcome = *why;
        } else {
            done = reverse(*line, outcome);
            if (done) txn.commit();
        }
    } catch (const dberror& e) {
        outcome = "撤销失败，数据库没有任何改动。\n" + describe(e);
        done = false;
    }
    ctx_.msg.show(outcome, icon::information);
    return done;
}

bool undodesk::reverse(const journalline& line, std::string& outcome) {
    dbconn& conn = *txnconn(ctx_.db);
    // The stock goes back the other way: a sale or a rental puts the disc
    // back, a return takes it out again. The film is the one of the number
    // and the name the line kept; a number given since to another film, or
    // a film renumbered, is no film to put the disc back to.
    const long long delta = line.kind == "归还" ? -1 : +1;
    bool gone = false;
    // The same rows a counter locks, in the same order: the film's, then the rental's.
    lock_films_numbered(conn, line.number);
    if (line.kind == "出租") lock_rentals(conn, line.customer, line.number);
    {
        dbstmt film(conn, "select rowid, 总数 from 影片资料 where 影片编号 = ? and 影片名称 = ? order by rowid limit 1",
                    {dbvalue(line.number), dbvalue(line.name)});
        if (!film.step()) {
            dbstmt other(conn, "select 1 from 影片资料 where 影片编号 = ? or 影片名称 = ? limit 1",
                         {dbvalue(line.number), dbvalue(line.name)});
            if (other.step()) {
                outcome = notthefilm;
                return false;
            }
            gone = true;
        } else {
            const long long filmrow = film.integer(0);
            const auto stock = shifted(film.get(1), delta);
            if (!stock) {
                outcome = badstock;
                return false;
            }
            conn.execute("update 影片资料 set 总数 = ? where rowid = ?", {dbvalue(*stock), dbvalue(filmrow)});
        }
    }
    if (line.kind == "出租") {
        // The rental that this line opened: the customer's open rental of the
        // film dated the day of the line, the newest of them.
        dbstmt open(conn,
                    "select rowid from 客户日志 where 客户姓名 = ? and 影片编号 = ? and 借盘时期 = ? "
                    "order by rowid desc limit 1",
                    {dbvalue(line.customer), dbvalue(line.number), dbvalue(line.when.substr(0, 10))});
        if (!open.step()) {
            outcome = backalready;
            return false;
        }
        conn.execute("delete from 客户日志 where rowid = ?", {dbvalue(open.integer(0))});
    } else if (line.kind == "归还") {
        conn.execute("insert into 客户日志 (客户姓名, 影片编号, 借盘时期) values (?, ?, ?)",
                     {dbvalue(line.customer), dbvalue(line.number), opt(line.dateout)});
    }
    const long long undoline = writejournal_numbered(
        ctx_.db, {ctx_.clock.moment(), std::string(undoprefix) + line.kind, line.number, line.name, line.customer,
                  takenoff(line.charged), ctx_.shared.curadmin, opt(line.dateout), ctx_.shared.counter});
    conn.execute("insert into 撤销记录 (交易号, 撤销号) values (?, ?)", {dbvalue(line.rowid), dbvalue(undoline)});
    outcome = std::string("撤销成功！！！\n已撤销：") + line.kind + " " + line.name + "（" + line.number + "）" +
              (gone ? filmgone : "");
    return true;
}

}  // namespace rentora
