// 交班记录: the shifts that ended in the period, with the cash expected and
// counted; a shift whose cash differs stands out.
#include "reports/sheets.h"

namespace rentora::sheets {

namespace {

std::string cell(dbstmt& q, int column) { return q.null(column) ? std::string() : q.get(column).value_or(""); }

std::string moment(std::string m) {
    if (m.size() > 10 && m[10] == 'T') m[10] = ' ';
    return m;
}

}  // namespace

reportsheet shifts(dbconn& c, const reportoptions& o) {
    reportsheet s;
    s.headings = {"管理员", "开始时间", "结束时间", "应有现金", "清点现金", "差额", "备注"};
    s.numeric = {false, false, false, true, true, true, false};
    dbstmt q(c,
             "select 管理员, 开始时间, 结束时间, 应有现金, 清点现金, 差额, 备注, rowid from 交班记录 "
             "where 结束时间 >= ? and 结束时间 < ? order by 结束时间, rowid",
             {dbvalue(o.range.from), dbvalue(dayafter(o.range.to))});
    long long differing = 0;
    while (q.step()) {
        reportrow r;
        r.rowid = q.integer(7);
        // A difference that could not be reckoned is marked as one that is not zero.
        r.marked = q.null(5) || q.integer(5) != 0;
        if (r.marked) ++differing;
        r.cells = {cell(q, 0), moment(cell(q, 1)), moment(cell(q, 2)), cell(q, 3), cell(q, 4), cell(q, 5), cell(q, 6)};
        s.rows.push_back(std::move(r));
    }
    s.note = periodtext(o.range) + " 共 " + number(static_cast<long long>(s.rows.size())) + " 班" +
             (differing > 0 ? "，其中 " + number(differing) + " 班现金有差额" : std::string());
    return s;
}

}  // namespace rentora::sheets
