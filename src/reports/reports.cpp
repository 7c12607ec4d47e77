/*
 * Turns a report kind and its options into a sheet of rows, and reads on where that sheet stops.
 * runreport() builds the sheet and stamps its kind; eachrow() visits its rows, then uses that kind
 * to fetch the rest through nextrows(), each window starting from the last row of the one before.
 * The options must be the same throughout, and checkoptions() is there to vet them first.
 */
#include "reports/reports.h"

#include "reports/sheets.h"
#include "store/store.h"

namespace rentora {

const char* reportname(reportkind k) {
    switch (k) {
        case reportkind::out:
            return "出借中的光盘";
        case reportkind::takings:
            return "营业收入";
        case reportkind::top:
            return "出租排行";
        case reportkind::stock:
            return "库存不足";
        case reportkind::lines:
            return "交易明细";
        case reportkind::stocktake:
            return "盘点差异";
        case reportkind::shifts:
            return "交班记录";
    }
    // Reached only by a value outside the enum; the title is built from this pointer, so it must
    // not be null.
    return "";
}

std::string checkoptions(const reportoptions& o) {
    if (!isdate(o.range.from) || !isdate(o.range.to))
        return "请按 YYYY-MM-DD 的格式输入起止日期，例如 2026-12-01！！！";
    // Comparing text works because both ends have passed isdate(): 2026-02-10 sorts after
    // 2026-02-09.
    if (o.range.from > o.range.to) return "开始日期不能晚于结束日期！！！";
    if (!isdate(o.today)) return "今天的日期不对！！！";
    if (o.days < 0 || o.atmost < 0 || o.limit < 1) return "天数、数量请输入整数！！！";
    return {};
}

reportsheet runreport(store& s, reportkind k, const reportoptions& o, std::size_t first) {
    reportsql::reading r(s.connect());
    reportsheet sheet;
    switch (k) {
        case reportkind::out:
            sheet = sheets::out(s, r.conn(), o, first);
            break;
        case reportkind::takings:
            sheet = sheets::takings(s, r.conn(), o);
            break;
        case reportkind::top:
            sheet = sheets::top(s, r.conn(), o);
            break;
        case reportkind::stock:
            sheet = sheets::stock(r.conn(), o, first);
            break;
        case reportkind::lines:
            sheet = sheets::lines(r.conn(), o, first);
            break;
        case reportkind::stocktake:
            sheet = sheets::stocktake(r.conn());
            break;
        case reportkind::shifts:
            sheet = sheets::shifts(r.conn(), o);
            break;
    }
    // Set after the switch, since each case overwrites the whole sheet.
    sheet.kind = k;
    sheet.title = reportname(k);
    return sheet;
}

std::vector<reportrow> nextrows(store& s, reportkind k, const reportoptions& o, const reportrow& last, std::size_t n) {
    // A new read transaction for each call, so successive windows may see different moments.
    reportsql::reading r(s.connect());
    switch (k) {
        case reportkind::out:
            return sheets::outafter(r.conn(), o, last, n);
        case reportkind::stock:
            return sheets::stockafter(r.conn(), o, last, n);
        case reportkind::lines:
            return sheets::linesafter(r.conn(), o, last, n);
        case reportkind::takings:
        case reportkind::top:
        case reportkind::stocktake:
        case reportkind::shifts:
            break;  // these are whole in their sheet
    }
    return {};
}

void eachrow(store& s, const reportsheet& sheet, const reportoptions& o,
             const std::function<void(const reportrow&)>& visit) {
    constexpr std::size_t window = 2000;
    for (const auto& r : sheet.rows) visit(r);
    if (!sheet.more || sheet.rows.empty()) return;
    reportrow last = sheet.rows.back();
    for (;;) {
        const auto rows = nextrows(s, sheet.kind, o, last, window);
        for (const auto& r : rows) visit(r);
        // A short window ends the report: 4500 further rows come as 2000, 2000 and 500. After
        // exactly 4000 a third, empty window stops here, before back() would touch it.
        if (rows.size() < window) return;
        last = rows.back();
    }
}

namespace sheets {

std::string number(long long n) { return std::to_string(n); }

std::string periodtext(const period& p) { return p.from == p.to ? p.from : p.from + " 至 " + p.to; }

std::string folded(std::string_view s) {
    std::string out(s);
    // A char does not convert to string_view, so this calls another overload, not itself.
    for (char& ch : out) ch = folded(ch);
    return out;
}

}  // namespace sheets

}  // namespace rentora
