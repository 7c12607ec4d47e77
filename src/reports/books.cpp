// The two reports of what happened in a period, read from the journal.
#include <algorithm>
#include <unordered_map>

#include "reports/sheets.h"

namespace rentora::sheets {

namespace {

constexpr std::string_view sale = "销售";
constexpr std::string_view rental = "出租";

struct bucket {
    std::string key;  // YYYY-MM-DD or YYYY-MM
    long long sales = 0, salesum = 0, rentals = 0, rentsum = 0;
};

// Every day (or month) of the period, the empty ones included, so that the
// table and the chart show the gaps.
std::vector<bucket> buckets(const period& p, bool months) {
    std::vector<bucket> out;
    if (months) {
        for (std::string d = p.from; d <= p.to; d = nextmonth(d)) out.push_back({d.substr(0, 7)});
    } else {
        for (std::string d = p.from; d <= p.to; d = nextday(d)) out.push_back({d});
    }
    return out;
}

std::string periodtext(const period& p) { return p.from == p.to ? p.from : p.from + " 至 " + p.to; }

// The ASCII letters folded, as the engine's case rule compares film numbers.
std::string folded(std::string_view s) {
    std::string out(s);
    for (char& ch : out) {
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    }
    return out;
}

}  // namespace

reportsheet takings(dbconn& c, const reportoptions& o) {
    reportsheet s;
    const bool months = bymonth(o.range);
    s.headings = {months ? "月份" : "日期", "销售笔数", "销售金额", "出租笔数", "出租金额", "合计金额"};
    s.numeric = {false, true, true, true, true, true};
    auto all = buckets(o.range, months);
    const std::size_t keylen = months ? 7 : 10;
    // The lines come in time order through the journal's covering index, so the
    // sums are made in one pass with no sort.
    reportsql::scan q(c,
                      "select 交易时间, 交易类型, 金额 from 交易记录 "
                      "where 交易类型 <> '归还' and 交易时间 >= ? and 交易时间 < ? order by 交易时间",
                      {dbvalue(o.range.from), dbvalue(nextday(o.range.to))});
    std::size_t at = 0;
    while (q.step()) {
        const std::string_view key = q.text(0).substr(0, keylen);
        while (at < all.size() && all[at].key < key) ++at;
        if (at == all.size()) break;
        if (all[at].key != key) continue;  // a time that is no date of the calendar
        const std::string_view kind = q.text(1);
        const long long charged = q.null(2) ? 0 : q.integer(2);
        if (kind == sale) {
            ++all[at].sales;
            all[at].salesum += charged;
        } else if (kind == rental) {
            ++all[at].rentals;
            all[at].rentsum += charged;
        }
    }
    bucket sum{"合计"};
    for (const auto& b : all) {
        reportrow r;
        r.cells = {b.key, number(b.sales), number(b.salesum), number(b.rentals), number(b.rentsum),
                   number(b.salesum + b.rentsum)};
        s.rows.push_back(std::move(r));
        s.bars.push_back({months ? b.key : b.key.substr(5), b.salesum + b.rentsum});
        sum.sales += b.sales;
        sum.salesum += b.salesum;
        sum.rentals += b.rentals;
        sum.rentsum += b.rentsum;
    }
    s.total = {sum.key, number(sum.sales), number(sum.salesum), number(sum.rentals), number(sum.rentsum),
               number(sum.salesum + sum.rentsum)};
    s.note = periodtext(o.range) + (months ? "，按月" : "，按日") + "：销售 " + number(sum.sales) + " 笔、出租 " +
             number(sum.rentals) + " 笔，合计 " + number(sum.salesum + sum.rentsum) + " 元";
    return s;
}

reportsheet top(dbconn& c, const reportoptions& o) {
    reportsheet s;
    s.headings = {"名次", "影片编号", "影片名称", "出租次数", "出租金额"};
    s.numeric = {true, false, false, true, true};
    struct film {
        std::string number;
        long long times = 0, sum = 0;
    };
    std::unordered_map<std::string, film> films;
    const dbparams range = {dbvalue(o.range.from), dbvalue(nextday(o.range.to))};
    {
        reportsql::scan q(c,
                          "select 影片编号, 金额 from 交易记录 "
                          "where 交易类型 = '出租' and 交易时间 >= ? and 交易时间 < ?",
                          range);
        while (q.step()) {
            film& f = films[folded(q.text(0))];
            if (f.times++ == 0) f.number = std::string(q.text(0));
            if (!q.null(1)) f.sum += q.integer(1);
        }
    }
    std::vector<film*> order;
    order.reserve(films.size());
    for (auto& [key, f] : films) order.push_back(&f);
    const auto first = [](const film* a, const film* b) {
        if (a->times != b->times) return a->times > b->times;
        return folded(a->number) < folded(b->number);
    };
    const std::size_t n = std::min(order.size(), static_cast<std::size_t>(o.limit));
    std::partial_sort(order.begin(), order.begin() + static_cast<long>(n), order.end(), first);
    for (std::size_t i = 0; i < n; ++i) {
        // The name it had when it was last rented in the period.
        reportsql::scan name(c,
                             "select 影片名称 from 交易记录 where 影片编号 = ? and 交易时间 >= ? and 交易时间 < ? "
                             "and 交易类型 = '出租' order by 交易时间 desc, rowid desc limit 1",
                             {dbvalue(order[i]->number), range[0], range[1]});
        const std::string shown = name.step() ? std::string(name.text(0)) : std::string();
        reportrow r;
        r.cells = {number(static_cast<long long>(i) + 1), order[i]->number, shown, number(order[i]->times),
                   number(order[i]->sum)};
        s.rows.push_back(std::move(r));
    }
    s.note = periodtext(o.range) + " 出租次数最多的影片（前 " + number(o.limit) + " 部），共有 " +
             number(static_cast<long long>(films.size())) + " 部影片出租过";
    return s;
}

}  // namespace rentora::sheets
