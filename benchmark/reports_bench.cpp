// The reports over a year of a busy shop: as many journal lines as films (1M
// at 1M films), a fifth of them sales, two fifths rentals, two fifths returns.
#include <sqlcipher/sqlite3.h>

#include <cstdio>
#include <cstdlib>

#include "data/schema.h"
#include "harness.h"
#include "reports/reports.h"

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

// The program's own report: the sheet as the screen draws it first.
void ours(benchdb& b, int run, reportkind k, const reportoptions& o) {
    if (run < 0) journal(b);
    const auto sheet = runreport(b.db, k, o);
    if (sheet.headings.empty()) std::abort();
}

void add(std::vector<action>& out, const char* name, reportkind k, reportoptions o, std::function<void(sqlite3*)> floor,
         int runs) {
    action a{name, [k, o](benchdb& b, int run) { ours(b, run, k, o); },
             [floor](benchdb& b, int) {
                 sqlite3* db = rawopen(b);
                 rawexec(db, "begin");
                 floor(db);
                 rawexec(db, "commit");
                 rawclose(db);
             },
             runs, true};
    out.push_back(std::move(a));
}

}  // namespace

void reports_actions(std::vector<action>& out) {
    // The same statements on the raw engine: the counts, then the first window.
    add(
        out, "report-out", reportkind::out, period("2026-12-01", "2026-12-31"),
        [](sqlite3* db) {
            rawexec(db, "select count(*) from 客户日志 where 借盘时期 <= '2026-12-31'");
            rawexec(db, "select count(*) from 客户日志 where 借盘时期 < '2026-12-15'");
            rawexec(
                db,
                "select l.rowid, l.借盘时期, l.客户姓名, l.影片编号, f.影片名称 from 客户日志 l left join 影片资料 f "
                "on f.影片编号 = l.影片编号 where l.借盘时期 >= '' and l.借盘时期 <= '2026-12-31' order by l.借盘时期, "
                "l.rowid limit 201");
        },
        20);
    const auto takings = [](const char* from, const char* to) {
        return [from = std::string(from), to = std::string(to)](sqlite3* db) {
            rawexec(db,
                    "select 交易时间, 交易类型, 金额 from 交易记录 where 交易类型 <> '归还' and 交易时间 >= ? and "
                    "交易时间 < ? order by 交易时间",
                    {from, to});
        };
    };
    add(out, "report-takings-month", reportkind::takings, period("2026-12-01", "2026-12-31"),
        takings("2026-12-01", "2027-01-01"), 20);
    add(out, "report-takings-year", reportkind::takings, period("2026-01-01", "2026-12-31"),
        takings("2026-01-01", "2027-01-01"), 5);
    const auto top = [](const char* from, const char* to) {
        return [from = std::string(from), to = std::string(to)](sqlite3* db) {
            rawexec(db,
                    "select 影片编号, 金额 from 交易记录 where 交易类型 = '出租' and 交易时间 >= ? and 交易时间 < ?",
                    {from, to});
        };
    };
    add(out, "report-top-month", reportkind::top, period("2026-12-01", "2026-12-31"), top("2026-12-01", "2027-01-01"),
        20);
    add(out, "report-top-year", reportkind::top, period("2026-01-01", "2026-12-31"), top("2026-01-01", "2027-01-01"),
        5);
    add(
        out, "report-stock", reportkind::stock, period("2026-12-01", "2026-12-31"),
        [](sqlite3* db) {
            rawexec(db, "select count(*) from 影片资料 where 总数 <= 3");
            rawexec(
                db,
                "select rowid, 总数, 影片编号, 影片名称 from 影片资料 where 总数 <= 3 order by 总数, rowid limit 201");
        },
        20);
}

}  // namespace rentora::bench
