// The two reports of what happened in a period, read from the journal.
#include <algorithm>
#include <unordered_map>
#include <utility>

#include "data/store.h"
#include "reports/sheets.h"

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
    for (const std::string& d : months ? monthsof(p) : daysof(p)) out.push_back({months ? d.substr(0, 7) : d, d});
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
            at->salesum += charged;
        } else if (kind == rental) {
            ++at->rentals;
            at->rentsum += charged;
        } else if (kind == undonesale) {
            --at->sales;
            at->salesum += charged;
            ++at->undos;
        } else if (kind == undonerental) {
            --at->rentals;
            at->rentsum += charged;
            ++at->undos;
        }
    }
}

// A long period is summed in parts at once, each a run of whole months.
void sumparts(store& s, dbconn& c, const std::string& until, std::vector<bucket>& all) {
    const std::size_t n = std::min(reportsql::parts(c, "交易记录"), all.size());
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

std::string periodtext(const period& p) { return p.from == p.to ? p.from : p.from + " 至 " + p.to; }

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
    for (const auto& b : all) {
        reportrow r;
        r.cells = {b.key,
                   number(b.sales),
                   number(b.salesum),
                   number(b.rentals),
                   number(b.rentsum),
                   number(b.salesum + b.rentsum)};
        s.rows.push_back(std::move(r));
        s.bars.push_back({months ? b.key : b.key.substr(5), b.salesum + b.rentsum});
        sum.sales += b.sales;
        sum.salesum += b.salesum;
        sum.rentals += b.rentals;
        sum.rentsum += b.rentsum;
        sum.undos += b.undos;
    }
    s.total = {sum.key,
               number(sum.sales),
               number(sum.salesum),
               number(sum.rentals),
               number(sum.rentsum),
               number(sum.salesum + sum.rentsum)};
    s.note = periodtext(o.range) + (months ? "，按月" : "，按日") + "：销售 " + number(sum.sales) + " 笔、出租 " +
             number(sum.rentals) + " 笔，合计 " + number(sum.salesum + sum.rentsum) + " 元" + undonenote(sum.undos);
    return s;
}

namespace {

struct rented {
    std::string key;     // the number folded, as the case rule compares it
    std::string number;  // as the first line in the period wrote it
    long long times = 0, sum = 0;
};

// A film's undone rentals of the period come off its count and its sum
// before it is ranked; false when none of its rentals is left.
bool takeoff(const undonerentals& undone, rented& f) {
    if (const auto u = undone.find(f.key); u != undone.end()) {
        f.times -= u->second.times;
        f.sum += u->second.sum;  // the undo lines carry the amounts negated
    }
    return f.times > 0;
}

// The best `k` films seen so far, best first: rented most, then by number.
class bestof {
public:
    // `undone` holds the rentals of the period that were undone, by film.
    bestof(std::size_t k, const undonerentals& undone) : k_(k), undone_(&undone) {}
    void offer(rented&& f) {
        if (!takeoff(*undone_, f)) return;
        ++seen_;
        place(std::move(f));
    }
    // The best of another part, whose films this one has not seen.
    void merge(bestof&& other) {
        seen_ += other.seen_;
        for (auto& f : other.best_) place(std::move(f));
    }
    const std::vector<rented>& best() const { return best_; }
    const undonerentals& undone() const { return *undone_; }
    long long seen() const { return seen_; }

private:
    void place(rented&& f) {
        if (best_.size() == k_ && !better(f, best_.back())) return;
        const auto at = std::upper_bound(best_.begin(), best_.end(), f, better);
        best_.insert(at, std::move(f));
        if (best_.size() > k_) best_.pop_back();
    }
    static bool better(const rented& a, const rented& b) {
        if (a.times != b.times) return a.times > b.times;
        return a.key < b.key;
    }
    std::size_t k_;
    const undonerentals* undone_;
    std::vector<rented> best_;
    long long seen_ = 0;
};

// A short period: its rentals in time order, counted per film in memory.
void bytime(dbconn& c, const dbparams& range, bestof& out) {
    std::unordered_map<std::string, rented> films;
    reportsql::scan q(c,
                      "select 影片编号, 金额 from 交易记录 "
                      "where 交易类型 = '出租' and 交易时间 >= ? and 交易时间 < ?",
                      range);
    while (q.step()) {
        std::string key = folded(q.text(0));
        rented& f = films[key];
        if (f.times++ == 0) {
            f.key = std::move(key);
            f.number = std::string(q.text(0));
        }
        if (!q.null(1)) f.sum += q.integer(1);
    }
    for (auto& [key, f] : films) out.offer(std::move(f));
}

// A long period: every rental in the order of the film index, where each
// film's lines lie together, so each film is summed as it passes and no table
// of every film is built. `lo` and `hi` bound the film numbers of one part.
void byfilm(dbconn& c, const dbparams& range, const std::string* lo, const std::string* hi, bestof& out) {
    // The period is checked here, not in the query, which would otherwise be
    // read through the time index and sorted.
    const std::string& from = std::get<std::string>(range[0]);
    const std::string& until = std::get<std::string>(range[1]);
    std::string sql = "select 影片编号, 交易时间, 金额 from 交易记录 where 交易类型 = '出租'";
    dbparams bounds;
    if (lo) sql += " and 影片编号 >= ?", bounds.emplace_back(*lo);
    if (hi) sql += " and 影片编号 < ?", bounds.emplace_back(*hi);
    reportsql::scan q(c, (sql + " order by 影片编号").c_str(), bounds);
    rented f;
    std::string key;
    while (q.step()) {
        const std::string_view when = q.text(1);
        if (when < from || when >= until) continue;
        key = folded(q.text(0));
        if (f.times > 0 && key != f.key) out.offer(std::exchange(f, rented{}));
        if (f.times++ == 0) {
            f.key = key;
            f.number = std::string(q.text(0));
        }
        if (!q.null(2)) f.sum += q.integer(2);
    }
    if (f.times > 0) out.offer(std::move(f));
}

// Film numbers that cut the journal's rentals into `n` parts of about one
// size, from the numbers of lines spread evenly over the journal's rows.
std::vector<std::string> filmcuts(dbconn& c, std::size_t n) {
    const long long rows = reportsql::count(c, "select max(rowid) from 交易记录", {});
    std::vector<std::string> seen;
    const long long samples = 32 * static_cast<long long>(n);
    for (long long k = 0; k < samples; ++k) {
        reportsql::scan q(c, "select 影片编号 from 交易记录 where rowid = ?", {dbvalue(1 + rows * k / samples)});
        if (q.step() && !q.null(0)) seen.push_back(folded(q.text(0)));
    }
    std::sort(seen.begin(), seen.end());
    std::vector<std::string> cuts;
    for (std::size_t i = 1; i < n && !seen.empty(); ++i) {
        const std::string& cut = seen[seen.size() * i / n];
        if (cuts.empty() || cuts.back() < cut) cuts.push_back(cut);
    }
    return cuts;
}

void byfilmparts(store& db, dbconn& c, const dbparams& range, bestof& out, std::size_t limit) {
    const std::size_t n = reportsql::parts(c, "交易记录");
    const auto cuts = n > 1 ? filmcuts(c, n) : std::vector<std::string>{};
    if (cuts.empty()) {
        byfilm(c, range, nullptr, nullptr, out);
        return;
    }
    // Each film falls in one part, as the bounds compare under the same case rule as the index.
    std::vector<bestof> best(cuts.size() + 1, bestof(limit, out.undone()));
    reportsql::inparts(db, best.size(), [&](std::size_t i, dbconn& part) {
        byfilm(part, range, i > 0 ? &cuts[i - 1] : nullptr, i < cuts.size() ? &cuts[i] : nullptr, best[i]);
    });
    for (auto& b : best) out.merge(std::move(b));
}

}  // namespace

reportsheet top(store& db, dbconn& c, const reportoptions& o) {
    reportsheet s;
    s.headings = {"名次", "影片编号", "影片名称", "出租次数", "出租金额"};
    s.numeric = {true, false, false, true, true};
    const dbparams range = {dbvalue(o.range.from), dbvalue(dayafter(o.range.to))};
    const undonerentals undone = undonein(c, range);
    bestof films(static_cast<std::size_t>(o.limit), undone);
    if (bymonth(o.range))
        byfilmparts(db, c, range, films, static_cast<std::size_t>(o.limit));
    else
        bytime(c, range, films);
    long long rank = 0;
    for (const rented& f : films.best()) {
        // The name it had when it was last rented in the period.
        reportsql::scan name(c,
                             "select 影片名称 from 交易记录 where 影片编号 = ? and 交易时间 >= ? and 交易时间 < ? "
                             "and 交易类型 = '出租' order by 交易时间 desc limit 1",
                             {dbvalue(f.number), range[0], range[1]});
        const std::string shown = name.step() ? std::string(name.text(0)) : std::string();
        reportrow r;
        r.cells = {number(++rank), f.number, shown, number(f.times), number(f.sum)};
        s.rows.push_back(std::move(r));
    }
    s.note = periodtext(o.range) + " 出租次数最多的影片（前 " + number(o.limit) + " 部），共有 " +
             number(films.seen()) + " 部影片出租过";
    return s;
}

}  // namespace rentora::sheets
