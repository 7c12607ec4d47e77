// The best renters of a period: the films rented most, read from the journal.
#include <algorithm>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "data/store.h"
#include "reports/sheets.h"

namespace rentora::sheets {

namespace {

struct rented {
    std::string key;     // the number folded, as the case rule compares it
    std::string number;  // as the first line in the period wrote it
    long long times = 0, sum = 0;
    long long last = 0;  // the rowid of its last rental in the period, whose name is shown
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

// Folds `number` into `key`, reusing its buffer, so that the scan by film
// folds every line without a string of its own.
void foldinto(std::string& key, std::string_view number) {
    key.assign(number);
    for (char& ch : key) {
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    }
}

// The films of a short period, counted line by line in a flat table of open
// addressing. A month of a busy shop is tens of thousands of lines over nearly
// as many films, and what a table of them costs is mostly the fresh memory it
// touches: so a film takes 32 bytes and its number, kept once as its first line
// wrote it, a place in one text for all.
class tally {
public:
    struct film {
        std::uint32_t hash, at, size, times;
        long long sum, last;
    };

    // Counts one rental line of the film `number`, line `row` of the journal.
    void add(std::string_view number, long long charged, long long row) {
        std::uint32_t h = 2166136261u;  // FNV-1a over the number folded
        for (const char ch : number) h = (h ^ static_cast<unsigned char>(fold(ch))) * 16777619u;
        if ((films_.size() + 1) * 2 > slots_.size()) grow();
        const std::size_t mask = slots_.size() - 1;
        std::size_t at = h & mask;
        for (; slots_[at] != 0; at = (at + 1) & mask) {
            film& f = films_[slots_[at] - 1];
            if (f.hash == h && same(f, number)) {
                ++f.times, f.sum += charged, f.last = row;
                return;
            }
        }
        slots_[at] = static_cast<std::uint32_t>(films_.size() + 1);
        films_.push_back(
            {h, static_cast<std::uint32_t>(text_.size()), static_cast<std::uint32_t>(number.size()), 1, charged, row});
        text_.append(number);
    }
    const std::vector<film>& films() const { return films_; }
    rented of(const film& f) const {
        rented r;
        r.number = text_.substr(f.at, f.size);
        r.key = folded(r.number);
        r.times = f.times, r.sum = f.sum, r.last = f.last;
        return r;
    }

private:
    static char fold(char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; }
    bool same(const film& f, std::string_view number) const {
        if (f.size != number.size()) return false;
        const char* kept = text_.data() + f.at;
        for (std::size_t i = 0; i < number.size(); ++i) {
            if (fold(kept[i]) != fold(number[i])) return false;
        }
        return true;
    }
    void grow() {
        std::vector<std::uint32_t> slots(std::max<std::size_t>(64, slots_.size() * 2), 0);
        for (std::size_t i = 0; i < films_.size(); ++i) {
            std::size_t at = films_[i].hash & (slots.size() - 1);
            while (slots[at] != 0) at = (at + 1) & (slots.size() - 1);
            slots[at] = static_cast<std::uint32_t>(i + 1);
        }
        slots_ = std::move(slots);
    }
    std::vector<film> films_;
    std::vector<std::uint32_t> slots_;  // where each film's index + 1 lies, 0 for none
    std::string text_;
};

// A short period: its rentals in time order, counted per film in memory. The
// time index gives them in that order, so each film's last line is the one
// seen last.
void bytime(dbconn& c, const dbparams& range, bestof& out) {
    tally films;
    reportsql::scan q(c,
                      "select 影片编号, 金额, rowid from 交易记录 "
                      "where 交易类型 = '出租' and 交易时间 >= ? and 交易时间 < ? order by 交易时间",
                      range);
    while (q.step()) films.add(q.text(0), q.null(1) ? 0 : q.integer(1), q.integer(2));
    for (const auto& f : films.films()) out.offer(films.of(f));
}

// A long period: every rental in the order of the film index, where each
// film's lines lie together in time order, so each film is summed as it
// passes and no table of every film is built. `lo` and `hi` bound the film
// numbers of one part.
void byfilm(dbconn& c, const dbparams& range, const std::string* lo, const std::string* hi, bestof& out) {
    // The period is checked here, not in the query, which would otherwise be
    // read through the time index and sorted.
    const std::string& from = std::get<std::string>(range[0]);
    const std::string& until = std::get<std::string>(range[1]);
    std::string sql = "select 影片编号, 交易时间, 金额, rowid from 交易记录 where 交易类型 = '出租'";
    dbparams bounds;
    if (lo) sql += " and 影片编号 >= ?", bounds.emplace_back(*lo);
    if (hi) sql += " and 影片编号 < ?", bounds.emplace_back(*hi);
    reportsql::scan q(c, (sql + " order by 影片编号, 交易时间").c_str(), bounds);
    rented f;
    std::string key;
    while (q.step()) {
        const std::string_view when = q.text(1);
        if (when < from || when >= until) continue;
        foldinto(key, q.text(0));
        if (f.times > 0 && key != f.key) out.offer(std::exchange(f, rented{}));
        if (f.times++ == 0) {
            f.key = key;
            f.number = std::string(q.text(0));
        }
        if (!q.null(2)) f.sum += q.integer(2);
        f.last = q.integer(3);
    }
    if (f.times > 0) out.offer(std::move(f));
}

// Film numbers that cut the journal's rentals into `n` parts of about one
// size, from the numbers of lines spread evenly over the journal's `rows`,
// read in one statement.
std::vector<std::string> filmcuts(dbconn& c, long long rows, std::size_t n) {
    const std::size_t samples = 32 * n;
    dbparams at;
    const auto m = static_cast<long long>(samples);
    for (long long k = 0; k < m; ++k) at.emplace_back(1 + rows * k / m);
    const std::string sql = "select 影片编号 from 交易记录 where rowid in (" + reportsql::marks(samples) + ")";
    reportsql::scan q(c, sql.c_str(), at);
    std::vector<std::string> seen;
    while (q.step()) {
        if (!q.null(0)) seen.push_back(folded(q.text(0)));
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
    const long long rows = reportsql::lastrow(c, "交易记录");
    const std::size_t n = reportsql::parts(rows);
    const auto cuts = n > 1 ? filmcuts(c, rows, n) : std::vector<std::string>{};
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

// The names of the best films, each from its last rental line: one statement
// for a sheet's worth of lines rather than one per film.
std::unordered_map<long long, std::string> names(dbconn& c, const std::vector<rented>& best) {
    constexpr std::size_t batch = 500;  // well within either engine's count of bound values
    std::unordered_map<long long, std::string> out;
    for (std::size_t i = 0; i < best.size(); i += batch) {
        const std::size_t n = std::min(batch, best.size() - i);
        dbparams rows;
        for (std::size_t k = 0; k < n; ++k) rows.emplace_back(best[i + k].last);
        const std::string sql = "select rowid, 影片名称 from 交易记录 where rowid in (" + reportsql::marks(n) + ")";
        reportsql::scan q(c, sql.c_str(), rows);
        while (q.step()) out.emplace(q.integer(0), q.null(1) ? std::string() : std::string(q.text(1)));
    }
    return out;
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
    const auto shown = names(c, films.best());
    long long rank = 0;
    for (const rented& f : films.best()) {
        // The name it had when it was last rented in the period.
        const auto name = shown.find(f.last);
        reportrow r;
        r.cells = {number(++rank), f.number, name != shown.end() ? name->second : std::string(), number(f.times),
                   number(f.sum)};
        s.rows.push_back(std::move(r));
    }
    s.note = periodtext(o.range) + " 出租次数最多的影片（前 " + number(o.limit) + " 部），共有 " +
             number(films.seen()) + " 部影片出租过";
    return s;
}

}  // namespace rentora::sheets
