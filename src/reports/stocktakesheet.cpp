// 盘点差异: the open stock-take's films whose count differs from their stock,
// and the codes no film has.
#include "reports/sheets.h"
#include "stocktake/count.h"

namespace rentora::sheets {

reportsheet stocktake(dbconn& c) {
    const stocktake::state st = stocktake::read(c);
    reportsheet s;
    s.headings = {"影片编号", "影片名称", "应有", "已清点", "差异", "出租中", "盘点开始后的变动（应有）"};
    s.numeric = {false, false, true, true, true, true, false};
    // With no count open, the sheet keeps its headings but has no rows, only this note.
    if (!st.open) {
        s.note = "没有进行中的盘点";
        return s;
    }
    for (const auto& l : st.films) {
        const auto d = l.difference();
        // An empty difference is not the same as zero: such a film stays in the sheet with 不详 in
        // that column, and only a known difference of 0 is left out.
        if (d && *d == 0) continue;
        reportrow r;
        r.marked = true;
        r.cells = {l.number,
                   l.name,
                   l.expected ? number(*l.expected) : "不详",
                   number(l.counted),
                   d ? stocktake::signedtext(*d) : "不详",
                   number(l.out),
                   l.changes};
        s.rows.push_back(std::move(r));
    }
    // Taken before the unknown codes join the same rows, so that the note counts films alone: 3
    // films and 2 codes make 5 rows, but 3 here.
    const std::size_t films = s.rows.size();
    for (const auto& u : st.unknown) {
        reportrow r;
        r.marked = true;
        r.cells = {u.code, "（没有此影片）", "", number(u.scans), "", "", ""};
        s.rows.push_back(std::move(r));
    }
    std::string since = st.since;
    // The length is tested first, so that a shorter text is never indexed past its end.
    if (since.size() > 10 && since[10] == 'T') since[10] = ' ';
    s.note = "盘点开始于 " + since + "（" + st.by + "），已清点 " + number(st.scans) + " 张；" + number(films) +
             " 部影片有差异" + (st.unknown.empty() ? "" : "，" + number(st.unknown.size()) + " 个编号没有影片");
    return s;
}

}  // namespace rentora::sheets
