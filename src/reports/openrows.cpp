// The two reports of what stands now, read a window at a time in index order:
// the discs out, and the films low in stock.
#include <algorithm>
#include <limits>

#include "reports/sheets.h"

namespace rentora::sheets {

namespace {

// 客户日志 in the order of its date index; the film's name is today's, as the
// rental line keeps only the number.
constexpr const char* outrows =
    "select l.rowid, l.借盘时期, l.客户姓名, l.影片编号, f.影片名称 from 客户日志 l "
    "left join 影片资料 f on f.影片编号 = l.影片编号 "
    "where l.借盘时期 >= ? and l.借盘时期 <= ? and not (l.借盘时期 = ? and l.rowid <= ?) "
    "order by l.借盘时期, l.rowid limit ?";

constexpr const char* future = "日期晚于今天";

// No date sorts below the empty text, so the first window starts there.
constexpr const char* lowest = "";

std::vector<reportrow> outwindow(dbconn& c, const reportoptions& o, const std::string& after, long long rowid,
                                 std::size_t n) {
    const long today = *daynumber(o.today);
    reportsql::scan q(
        c, outrows,
        {dbvalue(after), dbvalue(o.range.to), dbvalue(after), dbvalue(rowid), dbvalue(static_cast<long long>(n))});
    std::vector<reportrow> rows;
    while (q.step()) {
        reportrow r;
        r.rowid = q.integer(0);
        r.sortkey = std::string(q.text(1));
        const auto out = daynumber(r.sortkey);
        std::string days;
        const bool ahead = out && *out > today;
        if (ahead) {
            // A rental dated after today (a clock set wrong at some counter)
            // stands out with what it is, not as a count of negative days.
            days = future;
            r.marked = true;
        } else if (out) {
            days = number(today - *out);
            r.marked = today - *out > o.days;
        }
        r.cells = {r.sortkey, std::string(q.text(2)),        std::string(q.text(3)), std::string(q.text(4)),
                   days,      r.marked && !ahead ? "是" : ""};
        rows.push_back(std::move(r));
    }
    return rows;
}

constexpr const char* stockrows =
    "select rowid, 总数, 影片编号, 影片名称 from 影片资料 "
    "where 总数 >= ? and 总数 <= ? and not (总数 = ? and rowid <= ?) order by 总数, rowid limit ?";

std::vector<reportrow> stockwindow(dbconn& c, const reportoptions& o, dbvalue after, long long rowid, std::size_t n) {
    reportsql::scan q(
        c, stockrows,
        {after, dbvalue(static_cast<long long>(o.atmost)), after, dbvalue(rowid), dbvalue(static_cast<long long>(n))});
    std::vector<reportrow> rows;
    while (q.step()) {
        reportrow r;
        r.rowid = q.integer(0);
        r.sortkey = std::string(q.text(1));
        r.cells = {std::string(q.text(2)), std::string(q.text(3)), r.sortkey};
        rows.push_back(std::move(r));
    }
    return rows;
}

struct outcount {
    long long all = 0, late = 0;
};

outcount countrange(dbconn& c, const std::string& from, const std::string* below, const std::string& to,
                    const std::string& cutoff) {
    // Both counts in one pass over the date index; the file's total() is 0
    // over no rows, the server's sum() is not.
    static constexpr dbsql before = {
        "select count(*), total(借盘时期 < ?) from 客户日志 where 借盘时期 >= ? and 借盘时期 < ?",
        "select count(*), coalesce(sum(case when 借盘时期 < ? then 1 else 0 end), 0) from 客户日志 "
        "where 借盘时期 >= ? and 借盘时期 < ?"};
    static constexpr dbsql upto = {
        "select count(*), total(借盘时期 < ?) from 客户日志 where 借盘时期 >= ? and 借盘时期 <= ?",
        "select count(*), coalesce(sum(case when 借盘时期 < ? then 1 else 0 end), 0) from 客户日志 "
        "where 借盘时期 >= ? and 借盘时期 <= ?"};
    reportsql::scan q(c, c.words(below ? before : upto),
                      {dbvalue(cutoff), dbvalue(from), dbvalue(below ? *below : to)});
    outcount n;
    if (q.step()) {
        n.all = q.integer(0);
        n.late = q.integer(1);
    }
    return n;
}

// The discs out up to `to`, and those among them out since before `cutoff`:
// over a long run of dates in parts at once, split at whole days.
outcount countout(store& s, dbconn& c, const std::string& to, const std::string& cutoff) {
    std::string first;
    {
        reportsql::scan q(c, "select min(借盘时期) from 客户日志 where 借盘时期 <= ?", {dbvalue(to)});
        if (q.step()) first = std::string(q.text(0));
    }
    const auto a = daynumber(first), b = daynumber(to);
    const std::size_t n =
        a && b ? std::min<std::size_t>(reportsql::parts(s, c, "客户日志"), static_cast<std::size_t>(*b - *a + 1)) : 1;
    if (n <= 1) return countrange(c, lowest, nullptr, to, cutoff);
    std::vector<std::string> starts;
    starts.push_back(lowest);  // text below the first date, if any, goes with the first part
    for (std::size_t i = 1; i < n; ++i) starts.push_back(isodate(*a + static_cast<long>((*b - *a + 1) * i / n)));
    std::vector<outcount> counts(n);
    reportsql::inparts(s, n, [&](std::size_t i, dbconn& part) {
        counts[i] = countrange(part, starts[i], i + 1 < n ? &starts[i + 1] : nullptr, to, cutoff);
    });
    outcount sum;
    for (const auto& k : counts) {
        sum.all += k.all;
        sum.late += k.late;
    }
    return sum;
}

}  // namespace

reportsheet out(store& db, dbconn& c, const reportoptions& o, std::size_t first) {
    reportsheet s;
    s.headings = {"借盘日期", "客户姓名", "影片编号", "影片名称", "借出天数", "超期"};
    s.numeric = {false, false, false, false, true, false};
    // Out longer than N days: went out before the day N days ago.
    const std::string cutoff = std::min(isodate(*daynumber(o.today) - o.days), dayafter(o.range.to));
    const auto [all, late] = countout(db, c, o.range.to, cutoff);
    // The note names the day the report was made; a period that ended
    // before it names its end too.
    const std::string what = o.range.to < o.today ? o.range.to + " 以前借出、截至 " + o.today + " 未还的光盘共 "
                                                  : "截至 " + o.today + " 借出、至今未还的光盘共 ";
    s.note = what + number(all) + " 张，其中借出超过 " + number(o.days) + " 天的 " + number(late) + " 张（标出）";
    s.rows = outwindow(c, o, lowest, 0, first + 1);
    s.more = s.rows.size() > first;
    if (s.more) s.rows.pop_back();
    return s;
}

std::vector<reportrow> outafter(dbconn& c, const reportoptions& o, const reportrow& last, std::size_t n) {
    return outwindow(c, o, last.sortkey, last.rowid, n);
}

reportsheet stock(dbconn& c, const reportoptions& o, std::size_t first) {
    reportsheet s;
    s.headings = {"影片编号", "影片名称", "总数"};
    s.numeric = {false, false, true};
    const long long all = reportsql::count(c, "select count(*) from 影片资料 where 总数 <= ?",
                                           {dbvalue(static_cast<long long>(o.atmost))});
    s.note = "总数不超过 " + number(o.atmost) + " 的影片共 " + number(all) + " 部";
    // Every whole number sorts above the lowest one, so the first window starts there.
    s.rows = stockwindow(c, o, dbvalue(std::numeric_limits<long long>::min()), 0, first + 1);
    s.more = s.rows.size() > first;
    if (s.more) s.rows.pop_back();
    return s;
}

std::vector<reportrow> stockafter(dbconn& c, const reportoptions& o, const reportrow& last, std::size_t n) {
    // The stored text of the last 总数 compares as the number it is.
    return stockwindow(c, o, dbvalue(last.sortkey), last.rowid, n);
}

}  // namespace rentora::sheets
