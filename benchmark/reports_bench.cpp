// The reports over a year of a busy shop: as many journal lines as films (1M
// at 1M films), a fifth of them sales, two fifths rentals, two fifths returns.
#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <thread>

#include "harness.h"
#include "reports/period.h"
#include "reports/query.h"
#include "reports/reports.h"
#include "store/schema.h"

namespace rentora::bench {

namespace {

constexpr long long year_start = 1766448000;  // 2025-12-23T00:00:00 UTC: the year up to the bench's today

// Fills the journal once per bench database; later runs find it there.
void journal(benchdb& b) {
    upgrade_database(b.db);
    sqlite3* db = rawopen(b);
    const std::string have = rawfirst(db, "select count(*) from 交易记录");
    if (std::atoll(have.c_str()) >= b.films) {
        rawclose(db);
        return;
    }
    std::fprintf(stderr, "bench: writing %d journal lines ...\n", b.films);
    rawexec(db, "delete from 交易记录");
    const std::string n = std::to_string(b.films);
    const std::string step = std::to_string(365.0 * 86400.0 / b.films);
    rawexec(db,
            "with recursive n(i) as (select 0 union all select i + 1 from n where i < " + n +
                " - 1) "
                "insert into 交易记录 select strftime('%Y-%m-%dT%H:%M:%S', " +
                std::to_string(year_start) + " + i * " + step +
                ", 'unixepoch'), case i % 5 when 0 then '销售' when 1 then '出租' when 2 then '出租' else '归还' end, "
                "printf('F%07d', 1 + (i * 7919) % " +
                n + "), printf('影片%07d', 1 + (i * 7919) % " + n +
                "), "
                "printf('会员%06d', 1 + i % 200000), case i % 5 when 0 then 30 when 1 then 5 when 2 then 5 else 0 end, "
                "'店长', case when i % 5 >= 3 then '2026-12-01' end from n");
    rawclose(db);
}

reportoptions period(const char* from, const char* to) {
    reportoptions o;
    o.range = {from, to};
    o.today = "2026-12-22";
    o.atmost = 3;
    return o;
}

// One statement on a raw connection, its values bound as the program binds
// them (texts and whole numbers), stepping through every row and reading every
// column as the program reads it, a whole number as one and the rest as text;
// `row` sees each row.
void rawrun(sqlite3* db, const std::string& sql, const dbparams& values,
            const std::function<void(sqlite3_stmt*)>& row = {}) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "floor: %s: %s\n", sql.c_str(), sqlite3_errmsg(db));
        std::abort();
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        const int at = static_cast<int>(i) + 1;
        if (const auto* t = std::get_if<std::string>(&values[i]))
            sqlite3_bind_text(st, at, t->data(), static_cast<int>(t->size()), SQLITE_TRANSIENT);
        else if (const auto* n = std::get_if<long long>(&values[i]))
            sqlite3_bind_int64(st, at, *n);
    }
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
            if (sqlite3_column_type(st, c) == SQLITE_INTEGER)
                sqlite3_column_int64(st, c);
            else
                sqlite3_column_text(st, c);
        }
        if (row) row(st);
    }
    sqlite3_finalize(st);
}

std::string column(sqlite3_stmt* st, int c) {
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
    return t != nullptr ? t : "";
}

long long lastrow(sqlite3* db, const char* table) {
    long long rows = 0;
    rawrun(db, std::string("select max(rowid) from ") + table, {},
           [&](sqlite3_stmt* st) { rows = sqlite3_column_int64(st, 0); });
    return rows;
}

// The parts of a long scan as the program runs them: connections of their
// own, opened one after another, then one thread each.
void rawparts(benchdb& b, std::size_t n, const std::function<void(std::size_t, sqlite3*)>& part) {
    std::vector<sqlite3*> conns;
    for (std::size_t i = 0; i < n; ++i) conns.push_back(rawopen(b));
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < n; ++i) threads.emplace_back([&, i] { part(i, conns[i]); });
    for (auto& t : threads) t.join();
    for (sqlite3* db : conns) rawclose(db);
}

// The program's own report: the sheet as the screen draws it first.
void ours(benchdb& b, int run, reportkind k, const reportoptions& o) {
    if (run < 0) journal(b);
    const auto sheet = runreport(b.db, k, o);
    if (sheet.headings.empty()) std::abort();
}

// The floor reads in one transaction on its own connection, as the report
// does; the parts of a long scan open theirs through `b`.
using floorbody = std::function<void(benchdb&, sqlite3*)>;

void add(std::vector<action>& out, const char* name, reportkind k, reportoptions o, floorbody floor, int runs) {
    action a{name, [k, o](benchdb& b, int run) { ours(b, run, k, o); },
             [floor](benchdb& b, int) {
                 sqlite3* db = rawopen(b);
                 rawexec(db, "begin");
                 floor(b, db);
                 rawexec(db, "commit");
                 rawclose(db);
             },
             runs, true};
    out.push_back(std::move(a));
}

// The discs out: the first date, the counts over the dates in parts cut at
// whole days, then the first window.
floorbody outfloor(const reportoptions& o) {
    const std::string cutoff = std::min(isodate(*daynumber(o.today) - o.days), dayafter(o.range.to));
    return [o, cutoff](benchdb& b, sqlite3* db) {
        std::string first;
        rawrun(db, "select min(借盘时期) from 客户日志 where 借盘时期 <= ?", {dbvalue(o.range.to)},
               [&](sqlite3_stmt* st) { first = column(st, 0); });
        const auto a = daynumber(first), z = daynumber(o.range.to);
        const std::size_t n =
            a && z ? std::min<std::size_t>(reportsql::parts(lastrow(db, "客户日志")), *z - *a + 1) : 1;
        const std::string upto =
            "select count(*), total(借盘时期 < ?) from 客户日志 where 借盘时期 >= ? and 借盘时期 <= ?";
        const std::string below =
            "select count(*), total(借盘时期 < ?) from 客户日志 where 借盘时期 >= ? and 借盘时期 < ?";
        if (n <= 1) {
            rawrun(db, upto, {dbvalue(cutoff), dbvalue(std::string()), dbvalue(o.range.to)});
        } else {
            std::vector<std::string> starts = {""};
            for (std::size_t i = 1; i < n; ++i)
                starts.push_back(isodate(*a + static_cast<long>((*z - *a + 1) * i / n)));
            rawparts(b, n, [&](std::size_t i, sqlite3* part) {
                rawrun(part, i + 1 < n ? below : upto,
                       {dbvalue(cutoff), dbvalue(starts[i]), dbvalue(i + 1 < n ? starts[i + 1] : o.range.to)});
            });
        }
        rawrun(
            db,
            "select l.rowid, l.借盘时期, l.客户姓名, l.影片编号, f.影片名称 from 客户日志 l left join 影片资料 f on "
            "f.影片编号 = l.影片编号 where l.借盘时期 >= ? and l.借盘时期 <= ? and not (l.借盘时期 = ? and l.rowid <= "
            "?) order by l.借盘时期, l.rowid limit ?",
            {dbvalue(std::string()), dbvalue(o.range.to), dbvalue(std::string()), dbvalue(0LL), dbvalue(201LL)});
    };
}

// The takings: a short period in one scan, a long one in parts of whole months.
floorbody takingsfloor(const reportoptions& o) {
    return [o](benchdb& b, sqlite3* db) {
        const std::string sql =
            "select 交易时间, 交易类型, 金额 from 交易记录 where 交易类型 <> '归还' and 交易时间 >= ? and 交易时间 < ? "
            "order by 交易时间";
        const std::string until = dayafter(o.range.to);
        if (!bymonth(o.range)) {
            rawrun(db, sql, {dbvalue(o.range.from), dbvalue(until)});
            return;
        }
        const auto months = monthsof(o.range);
        const std::size_t n = std::min(reportsql::parts(lastrow(db, "交易记录")), months.size());
        if (n <= 1) {
            rawrun(db, sql, {dbvalue(months.front()), dbvalue(until)});
            return;
        }
        rawparts(b, n, [&](std::size_t i, sqlite3* part) {
            const std::size_t b0 = months.size() * i / n, b1 = months.size() * (i + 1) / n;
            rawrun(part, sql, {dbvalue(months[b0]), dbvalue(b1 < months.size() ? months[b1] : until)});
        });
    };
}

// The rowids of `n` lines spread evenly over every line a scan reads, kept in
// a buffer of 2n: when it fills, every other one goes and the step doubles.
class spreadrows {
public:
    explicit spreadrows(std::size_t n) : n_(n) {}
    void offer(long long row) {
        if (seen_++ % step_ != 0) return;
        rows_.push_back(row);
        if (rows_.size() < 2 * n_) return;
        for (std::size_t i = 0; i < n_; ++i) rows_[i] = rows_[2 * i];
        rows_.resize(n_);
        step_ *= 2;
    }
    dbparams chosen() const {
        dbparams out;
        const std::size_t k = std::min(n_, rows_.size());
        for (std::size_t i = 0; i < k; ++i) out.emplace_back(rows_[i * rows_.size() / k]);
        return out;
    }

private:
    std::size_t n_;
    long long step_ = 1, seen_ = 0;
    std::vector<long long> rows_;
};

// The best renters: the undone rentals, the rentals (a short period in time
// order; a long one by film, in parts cut at film numbers sampled from the
// journal), then the names of as many lines as the sheet shows. The engine
// alone does not rank, so the names are read from lines spread over the
// period: each on a page of its own, as the best films' last lines are.
floorbody topfloor(const reportoptions& o) {
    return [o](benchdb& b, sqlite3* db) {
        const dbparams range = {dbvalue(o.range.from), dbvalue(dayafter(o.range.to))};
        const auto shown = static_cast<std::size_t>(o.limit);
        spreadrows lines(shown);
        const auto keep = [&](int at) {
            return [&lines, at](sqlite3_stmt* st) { lines.offer(sqlite3_column_int64(st, at)); };
        };
        rawrun(db, "select 影片编号, 金额 from 交易记录 where 交易类型 = '撤销出租' and 交易时间 >= ? and 交易时间 < ?",
               range);
        if (!bymonth(o.range)) {
            rawrun(
                db,
                "select 影片编号, 金额, rowid from 交易记录 where 交易类型 = '出租' and 交易时间 >= ? and 交易时间 < "
                "? order by 交易时间",
                range, keep(2));
        } else {
            const std::string byfilm = "select 影片编号, 交易时间, 金额, rowid from 交易记录 where 交易类型 = '出租'";
            const std::string order = " order by 影片编号, 交易时间";
            const long long rows = lastrow(db, "交易记录");
            const std::size_t n = reportsql::parts(rows);
            std::vector<std::string> cuts;
            if (n > 1) {
                const auto samples = static_cast<long long>(32 * n);
                dbparams at;
                for (long long k = 0; k < samples; ++k) at.emplace_back(1 + rows * k / samples);
                std::vector<std::string> seen;
                rawrun(db,
                       "select 影片编号 from 交易记录 where rowid in (" +
                           reportsql::marks(static_cast<std::size_t>(samples)) + ")",
                       at, [&](sqlite3_stmt* st) {
                           std::string f = column(st, 0);
                           for (char& ch : f) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
                           seen.push_back(std::move(f));
                       });
                std::sort(seen.begin(), seen.end());
                for (std::size_t i = 1; i < n && !seen.empty(); ++i) {
                    const std::string& cut = seen[seen.size() * i / n];
                    if (cuts.empty() || cuts.back() < cut) cuts.push_back(cut);
                }
            }
            if (cuts.empty()) {
                rawrun(db, byfilm + order, {}, keep(3));
            } else {
                rawparts(b, cuts.size() + 1, [&](std::size_t i, sqlite3* part) {
                    std::string sql = byfilm;
                    dbparams bounds;
                    if (i > 0) sql += " and 影片编号 >= ?", bounds.emplace_back(cuts[i - 1]);
                    if (i < cuts.size()) sql += " and 影片编号 < ?", bounds.emplace_back(cuts[i]);
                    if (i == 0)
                        rawrun(part, sql + order, bounds, keep(3));
                    else
                        rawrun(part, sql + order, bounds);
                });
            }
        }
        const dbparams at = lines.chosen();
        if (!at.empty())
            rawrun(db, "select rowid, 影片名称 from 交易记录 where rowid in (" + reportsql::marks(at.size()) + ")", at);
    };
}

}  // namespace

void reports_actions(std::vector<action>& out) {
    // The same statements on the raw engine, split into the same parts.
    const auto month = period("2026-12-01", "2026-12-31"), year = period("2026-01-01", "2026-12-31");
    add(out, "report-out", reportkind::out, month, outfloor(month), 20);
    add(out, "report-takings-month", reportkind::takings, month, takingsfloor(month), 20);
    add(out, "report-takings-year", reportkind::takings, year, takingsfloor(year), 20);
    add(out, "report-top-month", reportkind::top, month, topfloor(month), 20);
    add(out, "report-top-year", reportkind::top, year, topfloor(year), 20);
    add(
        out, "report-stock", reportkind::stock, month,
        [](benchdb&, sqlite3* db) {
            rawrun(db, "select count(*) from 影片资料 where 总数 <= ?", {dbvalue(3LL)});
            rawrun(
                db,
                "select rowid, 总数, 影片编号, 影片名称 from 影片资料 where 总数 >= ? and 总数 <= ? and not (总数 = ? "
                "and rowid <= ?) order by 总数, rowid limit ?",
                {dbvalue(std::numeric_limits<long long>::min()), dbvalue(3LL),
                 dbvalue(std::numeric_limits<long long>::min()), dbvalue(0LL), dbvalue(201LL)});
        },
        20);
}

}  // namespace rentora::bench
