/*
 * Totals one account's journal lines at one counter between two moments, then stores those totals
 * against the cash counted in the drawer. The screen's load fixes the period and keeps the
 * figures; its confirm step writes that same period and expected cash without reading the journal
 * again, so load has to succeed first. A sum that overflows leaves the expected cash and the
 * difference without a value, yet the shift can still be recorded.
 */
#include "cashup/shift.h"

#include <charconv>

#include "data/dbconn.h"
#include "data/dberror.h"
#include "shell/ports.h"
#include "store/store.h"

namespace rentora::cashup {

namespace {

// False on overflow, when sum holds the wrapped value and must not be used as a total.
bool add(long long& sum, long long n) { return !__builtin_add_overflow(sum, n, &sum); }

// Index 10 is the T of YYYY-MM-DDTHH:MM:SS; shorter text comes back unchanged.
std::string shown(const std::string& moment) {
    std::string out = moment;
    if (out.size() > 10 && out[10] == 'T') out[10] = ' ';
    return out;
}

// A whole number of the journal's unit, nothing else.
std::optional<long long> amount(const std::string& typed) {
    // Only spaces are trimmed, so a tab makes the entry invalid.
    const auto first = typed.find_first_not_of(' ');
    if (first == std::string::npos) return std::nullopt;
    const std::string t = typed.substr(first, typed.find_last_not_of(' ') - first + 1);
    long long n = 0;
    const auto [at, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
    // The whole text must be consumed: " 500 " gives 500, while "12.5" stops at the point and is
    // refused, as are "+5", "-5" and a number too large for long long.
    if (ec != std::errc() || at != t.data() + t.size() || n < 0) return std::nullopt;
    return n;
}

}  // namespace

figures reckon(dbconn& conn, const std::string& admin, const std::string& counter, const std::string& from,
               const std::string& to) {
    figures f;
    bool whole = true;
    // An account logged in at two counters has two drawers: a line another
    // counter claims is in that counter's shift. A line no counter claims was
    // written before counters were told apart, here as likely as anywhere.
    dbstmt q(conn,
             "select j.交易类型, j.金额 from 交易记录 j left join 柜台记录 c on c.交易号 = j.rowid "
             "where j.管理员 = ? and j.交易时间 >= ? and j.交易时间 <= ? and (c.柜台 = ? or c.柜台 is null) "
             "order by j.交易时间, j.rowid",
             {dbvalue(admin), dbvalue(from), dbvalue(to), dbvalue(counter)});
    while (q.step()) {
        const std::string kind = q.get(0).value_or("");
        const long long charged = q.null(1) ? 0 : q.integer(1);
        if (kind == "销售") {
            ++f.sales;
            // add stands before && so that it runs even after an earlier overflow; whole, once
            // false, stays false.
            whole = add(f.salesum, charged) && whole;
        } else if (kind == "出租") {
            ++f.rentals;
            whole = add(f.rentsum, charged) && whole;
        } else if (kind.rfind("撤销", 0) == 0) {
            // Matches any kind that begins with 撤销, whatever follows it.
            ++f.undos;
            whole = add(f.undosum, charged) && whole;
        }
    }
    // Undo amounts are negative, so they are added: 300 + 120 + (-50) gives 370.
    long long net = f.salesum;
    if (whole && add(net, f.rentsum) && add(net, f.undosum)) f.expected = net;
    return f;
}

cashupdesk::cashupdesk(context& ctx) : ctx_(ctx) {}

bool cashupdesk::load() {
    from_ = ctx_.shared.since.empty() ? ctx_.clock.today() + "T00:00:00" : ctx_.shared.since;
    // The end is fixed here, so a later journal line is left out until load runs again.
    to_ = ctx_.clock.moment();
    try {
        auto conn = ctx_.db.connect();
        f_ = reckon(*conn, ctx_.shared.curadmin, ctx_.shared.counter, from_, to_);
    } catch (const dberror& e) {
        ctx_.msg.show("无法读取本班的交易记录。\n" + describe(e), icon::information);
        return false;
    }
    const auto n = [](long long v) { return std::to_string(v); };
    lines_ = {"管理员：" + ctx_.shared.curadmin,
              "本班：" + shown(from_) + " 至 " + shown(to_),
              "销售：" + n(f_.sales) + " 笔，" + n(f_.salesum) + " 元",
              "出租：" + n(f_.rentals) + " 笔，" + n(f_.rentsum) + " 元",
              "撤销：" + n(f_.undos) + " 笔，" + n(f_.undosum) + " 元",
              "应有现金：" + (f_.expected ? n(*f_.expected) + " 元" : std::string("无法计算（金额超出范围）"))};
    return true;
}

bool cashupdesk::qd_click() {
    const auto cash = amount(counted.text);
    if (!cash) {
        ctx_.msg.show("请输入清点的现金（不小于 0 的整数）！！！", icon::information);
        return false;
    }
    std::optional<long long> difference;
    long long d = 0;
    // Counted minus expected: 480 against 500 gives -20, a shortage.
    if (f_.expected && !__builtin_sub_overflow(*cash, *f_.expected, &d)) difference = d;
    try {
        dbtxn txn(ctx_.db);
        const auto conn = ctx_.db.transaction_connection();
        conn->execute(
            "insert into 交班记录 (管理员, 开始时间, 结束时间, 应有现金, 清点现金, 差额, 备注) "
            "values (?, ?, ?, ?, ?, ?, ?)",
            {dbvalue(ctx_.shared.curadmin), dbvalue(from_), dbvalue(to_),
             f_.expected ? dbvalue(*f_.expected) : dbvalue(), dbvalue(*cash),
             difference ? dbvalue(*difference) : dbvalue(), dbvalue(note.text)});
        txn.commit();
    } catch (const dberror& e) {
        ctx_.msg.show("交班记录没有保存，数据库没有任何改动。\n" + describe(e), icon::information);
        return false;
    }
    // Runs after the commit, so a mismatch is only reported and does not stop the change of shift.
    if (difference && *difference != 0) {
        ctx_.msg.show("交班记录已保存。清点现金与应有现金相差 " + (*difference > 0 ? "+" : std::string()) +
                          std::to_string(*difference) + " 元。",
                      icon::information);
    }
    return true;
}

}  // namespace rentora::cashup
