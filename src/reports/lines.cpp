// The journal line by line, and the undone lines that the other reports take
// off their figures.
#include "reports/sheets.h"

namespace rentora::sheets {

namespace {

// In time order through the journal's time index, a window at a time; a line
// undone finds its undo through the unique number of 撤销记录.
constexpr const char* linerows =
    "select j.rowid, j.交易时间, j.交易类型, j.影片编号, j.影片名称, j.客户姓名, j.金额, j.管理员, u.撤销号 "
    "from 交易记录 j left join 撤销记录 u on u.交易号 = j.rowid "
    "where j.交易时间 >= ? and j.交易时间 < ? and not (j.交易时间 = ? and j.rowid <= ?) "
    "order by j.交易时间, j.rowid limit ?";

// Reads up to n lines that follow the pair (after, rowid) in the order time, then rowid. Lines
// sharing one time are told apart by rowid: after a last line at time T with rowid 7, the next
// window skips rowids up to 7 at T and starts with 8.
std::vector<reportrow> linewindow(dbconn& c, const reportoptions& o, const std::string& after, long long rowid,
                                  std::size_t n) {
    reportsql::scan q(c, linerows,
                      {dbvalue(after), dbvalue(dayafter(o.range.to)), dbvalue(after), dbvalue(rowid),
                       dbvalue(static_cast<long long>(n))});
    std::vector<reportrow> rows;
    while (q.step()) {
        reportrow r;
        r.rowid = q.integer(0);
        r.sortkey = std::string(q.text(1));
        // Only the displayed copy loses its 'T'; sortkey stays as stored, because linesafter
        // compares it with the column again.
        std::string when = r.sortkey;
        if (when.size() > 10 && when[10] == 'T') when[10] = ' ';
        r.marked = !q.null(8);
        r.cells = {when,
                   std::string(q.text(2)),
                   std::string(q.text(3)),
                   std::string(q.text(4)),
                   std::string(q.text(5)),
                   q.null(6) ? std::string() : std::string(q.text(6)),
                   std::string(q.text(7)),
                   r.marked ? "已撤销" : ""};
        rows.push_back(std::move(r));
    }
    return rows;
}

}  // namespace

reportsheet lines(dbconn& c, const reportoptions& o, std::size_t first) {
    reportsheet s;
    s.headings = {"时间", "类型", "影片编号", "影片名称", "客户姓名", "金额", "管理员", "撤销"};
    s.numeric = {false, false, false, false, false, true, false, false};
    // One line more than asked for shows whether others follow: with first = 50, a 51st row sets
    // more and is dropped, and linesafter reads it again.
    s.rows = linewindow(c, o, o.range.from, 0, first + 1);
    s.more = s.rows.size() > first;
    if (s.more) s.rows.pop_back();
    const dbparams range = {dbvalue(o.range.from), dbvalue(dayafter(o.range.to))};
    const long long all =
        reportsql::count(c, "select count(*) from 交易记录 where 交易时间 >= ? and 交易时间 < ?", range);
    // Counted by the time of the undone line, not of its undo, and over the whole period rather
    // than this window.
    const long long undone = reportsql::count(c,
                                              "select count(*) from 交易记录 j join 撤销记录 u on u.交易号 = j.rowid "
                                              "where j.交易时间 >= ? and j.交易时间 < ?",
                                              range);
    s.note = (o.range.from == o.range.to ? o.range.from : o.range.from + " 至 " + o.range.to) + " 共 " + number(all) +
             " 笔" + (undone > 0 ? "，其中 " + number(undone) + " 笔已撤销" : std::string());
    return s;
}

// Needs the sortkey and rowid of the last row shown, and the same period in o, since the end is
// taken from there again.
std::vector<reportrow> linesafter(dbconn& c, const reportoptions& o, const reportrow& last, std::size_t n) {
    return linewindow(c, o, last.sortkey, last.rowid, n);
}

// range holds the first day and the excluded end, in that order. An undo counts in the period it
// was made in, whenever the rental was.
undonerentals undonein(dbconn& c, const dbparams& range) {
    undonerentals out;
    reportsql::scan q(c,
                      "select 影片编号, 金额 from 交易记录 "
                      "where 交易类型 = '撤销出租' and 交易时间 >= ? and 交易时间 < ?",
                      range);
    while (q.step()) {
        undonecount& u = out[folded(q.text(0))];
        ++u.times;
        // An undo without an amount still counts in times.
        if (!q.null(1)) u.sum = plus(u.sum, q.integer(1));
    }
    return out;
}

// Empty for zero, so a caller can append it unconditionally, as takings does.
std::string undonenote(long long undos) {
    return undos > 0 ? "（已扣除撤销的 " + number(undos) + " 笔）" : std::string();
}

}  // namespace rentora::sheets
