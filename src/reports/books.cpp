// The takings of a period, day by day or month by month, read from the journal.
#include <algorithm>
#include <utility>

#include "reports/sheets.h"
#include "store/store.h"

namespace rentora::sheets {

namespace {

constexpr std::string_view sale = "销售";
constexpr std::string_view rental = "出租";
// An undo's line carries the amount taken off, so that a sum of the lines is
// the net takings; its action is no longer counted.
constexpr std::string_view undonesale = "撤销销售";
constexpr std::string_view undonerental = "撤销出租";

struct bucket {
    std::string key;    // YYYY-MM-DD or YYYY-MM
    std::string first;  // its first day within the period
    long long sales = 0, salesum = 0, rentals = 0, rentsum = 0, undos = 0;
};

// Every day (or month) of the period, the empty ones included, so that the
// table and the chart show the gaps.
std::vector<bucket> buckets(const period& p, bool months) {
    std::vector<bucket> out;
    // Counted on the calendar, not on the text, which at the year 9999 would
    // write the next day as 10000-01-01 and never reach the end.
    auto firsts = months ? monthsof(p) : daysof(p);
    out.reserve(firsts.size());
    for (std::string& d : firsts) out.push_back({months ? d.substr(0, 7) : d, std::move(d)});
    return out;
}

// Sums the lines from `from` up to (not with) `until` into the buckets
// [begin, end), which cover that time. The lines come in time order through
// the journal's covering index, so the sums are made in one pass, no sort.
void sumlines(dbconn& c, const std::string& from, const std::string& until, bucket* begin, bucket* end,
              std::size_t keylen) {
    reportsql::scan q(c,
                      "select 交易时间, 交易类型, 金额 from 交易记录 "
                      "where 交易类型 <> '归还' and 交易时间 >= ? and 交易时间 < ? order by 交易时间",
                      {dbvalue(from), dbvalue(until)});
    bucket* at = begin;
    while (q.step()) {
        const std::string_view key = q.text(0).substr(0, keylen);
        while (at != end && at->key < key) ++at;
        if (at == end) break;
        if (at->key != key) continue;  // a time that is no date of the calendar
        const std::string_view kind = q.text(1);
        const long long charged = q.null(2) ? 0 : q.integer(2);
        if (kind == sale) {
            ++at->sales;
            at->salesum = plus(at->salesum, charged);
        } else if (kind == rental) {
            ++at->rentals;
            at->rentsum = plus(at->rentsum, charged);
        } else if (kind == undonesale) {
            --at->sales;
            at->salesum = plus(at->salesum, charged);
            ++at->undos;
        } else if (kind == undonerental) {
            --at->rentals;
            at->rentsum = plus(at->rentsum, charged);
            ++at->undos;
        }
    }
}

// A long period is summed in parts at once, each a run of whole months.
void sumparts(store& s, dbconn& c, const std::string& until, std::vector<bucket>& all) {
    const std::size_t n = std::min(reportsql::parts(s, c, "交易记录"), all.size());
    if (n <= 1) {
        sumlines(c, all.front().first, until, all.data(), all.data() + all.size(), 7);
        return;
    }
    reportsql::inparts(s, n, [&](std::size_t i, dbconn& c) {
        const std::size_t b0 = all.size() * i / n, b1 = all.size() * (i + 1) / n;
        const std::string& end = b1 < all.size() ? all[b1].first : until;
        sumlines(c, all[b0].first, end, all.data() + b0, all.data() + b1, 7);
    });
}

}  // namespace

reportsheet takings(store& db, dbconn& c, const reportoptions& o) {
    reportsheet s;
    const bool months = bymonth(o.range);
    s.headings = {months ? "月份" : "日期", "销售笔数", "销售金额", "出租笔数", "出租金额", "合计金额"};
    s.numeric = {false, true, true, true, true, true};
    auto all = buckets(o.range, months);
    const std::string until = dayafter(o.range.to);
    if (months)
        sumparts(db, c, until, all);
    else
        sumlines(c, o.range.from, until, all.data(), all.data() + all.size(), 10);
    bucket sum{"合计", ""};
    s.rows.reserve(all.size());
    s.bars.reserve(all.size());
    for (auto& b : all) {
        // The bucket is not read again: its key moves into the row.
        s.bars.push_back({months ? b.key : b.key.substr(5), plus(b.salesum, b.rentsum)});
        reportrow& r = s.rows.emplace_back();
        r.cells.reserve(6);
        r.cells.push_back(std::move(b.key));
        for (long long n : {b.sales, b.salesum, b.rentals, b.rentsum, plus(b.salesum, b.rentsum)})
            r.cells.push_back(number(n));
        sum.sales += b.sales;
        sum.salesum = plus(sum.salesum, b.salesum);
        sum.rentals += b.rentals;
        sum.rentsum = plus(sum.rentsum, b.rentsum);
        sum.undos += b.undos;
    }
    s.total = {sum.key,
               number(sum.sales),
               number(sum.salesum),
               number(sum.rentals),
               number(sum.rentsum),
               number(plus(sum.salesum, sum.rentsum))};
    s.note = periodtext(o.range) + (months ? "，按月" : "，按日") + "：销售 " + number(sum.sales) + " 笔、出租 " +
             number(sum.rentals) + " 笔，合计 " + number(plus(sum.salesum, sum.rentsum)) + " 元" +
             undonenote(sum.undos);
    return s;
}

}  // namespace rentora::sheets
