// The best renters of a period: the films rented most, read from the journal.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "reports/sheets.h"
#include "store/store.h"

namespace rentora::sheets {

namespace {

struct rented {
    std::string key;     // the number folded, as the case rule compares it
    std::string number;  // as the first line in the period wrote it
    long long times = 0, sum = 0;
    long long last = 0;  // the rowid of its last rental in the period, whose name is shown
};

// Folds `number` into `key`, reusing its buffer, so that the scans fold
// every line without a string of their own.
void foldinto(std::string& key, std::string_view number) {
    key.assign(number);
    for (char& ch : key) ch = folded(ch);
}

// The best `k` films seen so far, best first: rented most, then by number.
class bestof {
public:
    // `undone` holds the rentals of the period that were undone, by film.
    bestof(std::size_t k, const undonerentals& undone) : k_(k), undone_(&undone) {}
    // One film as a scan summed it. Its undone rentals come off its count and
    // its sum before it is ranked; a film that ranks below the best ones is
    // neither copied nor folded whole.
    void offer(std::string_view number, long long times, long long sum, long long last) {
        if (!undone_->empty()) {
            foldinto(key_, number);
            if (const auto u = undone_->find(key_); u != undone_->end()) {
                times -= u->second.times;
                sum = plus(sum, u->second.sum);  // the undo lines carry the amounts negated
            }
        }
        if (times <= 0) return;
        ++seen_;
        if (best_.size() == k_) {
            const rented& worst = best_.back();
            if (times < worst.times || (times == worst.times && !foldedbelow(number, worst.key))) return;
        }
        place(rented{folded(number), std::string(number), times, sum, last});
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
        if (best_.size() == k_ && !better(f.times, f.key, best_.back())) return;
        const auto at = std::upper_bound(best_.begin(), best_.end(), f,
                                         [](const rented& a, const rented& b) { return better(a.times, a.key, b); });
        best_.insert(at, std::move(f));
        if (best_.size() > k_) best_.pop_back();
    }
    static bool better(long long times, std::string_view key, const rented& b) {
        if (times != b.times) return times > b.times;
        return key < b.key;
    }
    // Whether `number` folded sorts before `key`, as the strings compare.
    static bool foldedbelow(std::string_view number, std::string_view key) {
        const std::size_t n = std::min(number.size(), key.size());
        for (std::size_t i = 0; i < n; ++i) {
            const char ch = folded(number[i]);
            if (ch != key[i]) return static_cast<unsigned char>(ch) < static_cast<unsigned char>(key[i]);
        }
        return number.size() < key.size();
    }
    std::size_t k_;
    const undonerentals* undone_;
    std::vector<rented> best_;
    long long seen_ = 0;
    std::string key_;  // a number folded, for the undone rentals
};

// The films of a short period, counted line by line in a flat table of open
// addressing. A month of a busy shop is tens of thousands of lines over nearly
// as many films, and what a table of them costs is mostly the fresh memory it
// touches and the slot each line looks up: so a film takes 32 bytes and its
// number, kept once as its first line wrote it, a place in blocks of text; both
// grow by blocks that are never copied, and a slot is 4 bytes.
class tally {
public:
    struct film {
        std::uint32_t hash, times, at, size;  // `at`: the number's block, then its place in the block
        long long sum, last;
    };

    // Counts one rental line of the film `number`, line `row` of the journal;
    // false when the table is full (16 million films) and the line not counted.
    bool add(std::string_view number, long long charged, long long row) {
        std::uint32_t h = 2166136261u;  // FNV-1a over the number folded
        for (const char ch : number) h = (h ^ static_cast<unsigned char>(folded(ch))) * 16777619u;
        // Three slots in four may be taken: a slot holds 8 bits of its film's
        // hash beside its index, so that a probe past another film reads
        // nothing else.
        if ((count_ + 1) * 4 > slots_.size() * 3) grow();
        const std::uint32_t tag = h & ~indexbits;
        const std::size_t mask = slots_.size() - 1;
        std::size_t slot = h & mask;
        for (; slots_[slot] != 0; slot = (slot + 1) & mask) {
            if ((slots_[slot] & ~indexbits) != tag) continue;
            film& f = entry((slots_[slot] & indexbits) - 1);
            if (same(f, number)) {
                ++f.times, f.sum = plus(f.sum, charged), f.last = row;
                return true;
            }
        }
        if (count_ + 1 >= indexbits || number.size() > std::numeric_limits<std::uint32_t>::max()) return false;
        const auto at = keep(number);
        if (!at) return false;
        if (count_ % perblock == 0) blocks_.push_back(std::make_unique<film[]>(perblock));
        slots_[slot] = tag | static_cast<std::uint32_t>(++count_);
        entry(count_ - 1) = {h, 1, *at, static_cast<std::uint32_t>(number.size()), charged, row};
        return true;
    }
    std::size_t size() const { return count_; }
    const film& operator[](std::size_t i) const { return blocks_[i / perblock][i % perblock]; }
    std::string_view number(const film& f) const { return {text_[f.at / textblock].get() + f.at % textblock, f.size}; }

private:
    static constexpr std::uint32_t indexbits = 0xffffff;
    static constexpr std::size_t perblock = 1024;      // films
    static constexpr std::size_t textblock = 1 << 16;  // bytes; a longer number has a block of its own
    film& entry(std::size_t i) { return blocks_[i / perblock][i % perblock]; }
    bool same(const film& f, std::string_view number) const {
        if (f.size != number.size()) return false;
        const std::string_view kept = this->number(f);
        for (std::size_t i = 0; i < number.size(); ++i) {
            if (folded(kept[i]) != folded(number[i])) return false;
        }
        return true;
    }
    // Where `number` is kept, as its block and place; none once the blocks would
    // number more than `at` can say.
    std::optional<std::uint32_t> keep(std::string_view number) {
        if (textblock - textused_ < number.size() || text_.empty()) {
            if (text_.size() + 1 >= std::numeric_limits<std::uint32_t>::max() / textblock) return std::nullopt;
            text_.push_back(std::make_unique<char[]>(std::max(textblock, number.size())));
            textused_ = 0;
        }
        const auto at = static_cast<std::uint32_t>((text_.size() - 1) * textblock + textused_);
        std::copy(number.begin(), number.end(), text_.back().get() + textused_);
        // A number longer than a block fills its block.
        textused_ = std::min(textblock, textused_ + number.size());
        return at;
    }
    void grow() {
        std::vector<std::uint32_t> slots(std::max<std::size_t>(1024, slots_.size() * 2), 0);
        for (std::size_t i = 0; i < count_; ++i) {
            const std::uint32_t h = entry(i).hash;
            std::size_t slot = h & (slots.size() - 1);
            while (slots[slot] != 0) slot = (slot + 1) & (slots.size() - 1);
            slots[slot] = (h & ~indexbits) | static_cast<std::uint32_t>(i + 1);
        }
        slots_ = std::move(slots);
    }
    std::vector<std::unique_ptr<film[]>> blocks_;
    std::size_t count_ = 0;
    std::vector<std::uint32_t> slots_;  // 8 bits of each film's hash, then its index + 1; 0 for none
    std::vector<std::unique_ptr<char[]>> text_;
    std::size_t textused_ = 0;  // of the last block of text
};

// A short period: its rentals in time order, counted per film in memory. The
// time index gives them in that order, so each film's last line is the one
// seen last. False when the period holds more films than the table does.
bool bytime(dbconn& c, const dbparams& range, bestof& out) {
    tally films;
    reportsql::scan q(c,
                      "select 影片编号, 金额, rowid from 交易记录 "
                      "where 交易类型 = '出租' and 交易时间 >= ? and 交易时间 < ? order by 交易时间",
                      range);
    while (q.step()) {
        if (!films.add(q.text(0), q.null(1) ? 0 : q.integer(1), q.integer(2))) return false;
    }
    for (std::size_t i = 0; i < films.size(); ++i) {
        const auto& f = films[i];
        out.offer(films.number(f), f.times, f.sum, f.last);
    }
    return true;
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
    std::string key, film, number;  // this line's number folded; the film being summed, folded and as first written
    long long times = 0, sum = 0, last = 0;
    while (q.step()) {
        const std::string_view when = q.text(1);
        if (when < from || when >= until) continue;
        foldinto(key, q.text(0));
        if (times > 0 && key != film) {
            out.offer(number, times, sum, last);
            times = sum = 0;
        }
        if (times++ == 0) {
            film = key;
            number.assign(q.text(0));
        }
        if (!q.null(2)) sum = plus(sum, q.integer(2));
        last = q.integer(3);
    }
    if (times > 0) out.offer(number, times, sum, last);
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
    else if (!bytime(c, range, films))
        byfilm(c, range, nullptr, nullptr, films);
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
