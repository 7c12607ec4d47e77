/*
 * Checks the figures of the reports: takings, most rented films, discs still out and low stock.
 * The small tests write a few journal lines, rentals or films, call runreport with a period and
 * compare the cells as joined text. Others read a sheet on in windows with eachrow, look at the
 * query plans of SQLite, or fill tables with tens of thousands of rows and compare the report with
 * a plain SQL count of the same rows. Since dates are ISO text, comparing them as strings puts
 * them in time order.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <tuple>

#include "fixture.h"
#include "reports/reports.h"
#include "testdb.h"

using namespace rentora;
using rentora::testing::line;
using rentora::testing::testdb;

namespace {

// December 2026 at a small shop. F1 was called 旧名 until the 10th and is
// 英雄 in the catalogue now; F2 has no prices; a line each side of the month.
void books(testdb& t) {
    // The lines at 23:59:59 on November 30 and at midnight on January 1 lie one second outside
    // December, so a bound that is off by one shows up in the sums.
    line(t, "2026-11-30T23:59:59", "销售", "F1", "旧名", "甲", 30LL);
    line(t, "2026-12-01T00:00:00", "销售", "F1", "旧名", "甲", 30LL);
    line(t, "2026-12-01T09:00:00", "出租", "F1", "旧名", "乙", 5LL);
    line(t, "2026-12-01T10:00:00", "出租", "F2", "无价", "乙", dbvalue());
    line(t, "2026-12-02T10:00:00", "归还", "F1", "旧名", "乙", 0LL, "2026-12-01");
    line(t, "2026-12-10T11:00:00", "出租", "f1", "英雄", "丙", 6LL);
    line(t, "2026-12-10T12:00:00", "销售", "F2", "无价", "丙", dbvalue());
    line(t, "2026-12-31T23:59:59", "出租", "F3", "卧虎", "丁", 4LL);
    line(t, "2027-01-01T00:00:00", "出租", "F3", "卧虎", "丁", 4LL);
}

reportoptions in(const std::string& from, const std::string& to) {
    reportoptions o;
    o.range = {from, to};
    // Today is fixed, so the days out do not depend on the real date.
    o.today = "2026-12-22";
    return o;
}

std::vector<std::string> cells(const reportsheet& s) {
    std::vector<std::string> out;
    for (const auto& r : s.rows) {
        std::string joined;
        // An empty cell in the middle shows as two bars in a row, as with the missing film name in
        // 2026-11-01|丙|F9||51.
        for (const auto& c : r.cells) joined += (joined.empty() ? "" : "|") + c;
        out.push_back(joined + (r.marked ? " *" : ""));
    }
    return out;
}

std::string joined(const std::vector<std::string>& v) {
    std::string out;
    for (const auto& c : v) out += (out.empty() ? "" : "|") + c;
    return out;
}

TEST(takings, each_period_sums_the_lines_inside_it_and_counts_those_without_a_price) {
    struct takingscase {
        const char* what;
        const char* from;
        const char* to;
        std::vector<std::string> rows;  // days with anything, in order; the others must be zero
        std::size_t days;               // rows in all
        const char* total;
    };
    // The cells after the date are sales, their amount, rentals, their amount and both amounts
    // together. In the whole month the sales are 30 and Null, giving 2 and 30; the rentals are 5,
    // Null, 6 and 4, giving 4 and 15; together 45.
    const takingscase cases[] = {
        {"an empty period", "2026-12-03", "2026-12-09", {}, 7, "合计|0|0|0|0|0"},
        {"the first day, from its first second",
         "2026-12-01",
         "2026-12-01",
         {"2026-12-01|1|30|2|5|35"},
         1,
         "合计|1|30|2|5|35"},
        {"the last day, to its last second", "2026-12-31", "2026-12-31", {"2026-12-31|0|0|1|4|4"}, 1, "合计|0|0|1|4|4"},
        {"a Null price counts as a sale of nothing",
         "2026-12-10",
         "2026-12-10",
         {"2026-12-10|1|0|1|6|6"},
         1,
         "合计|1|0|1|6|6"},
        {"the whole month",
         "2026-12-01",
         "2026-12-31",
         {"2026-12-01|1|30|2|5|35", "2026-12-10|1|0|1|6|6", "2026-12-31|0|0|1|4|4"},
         31,
         "合计|2|30|4|15|45"},
    };
    testdb t;
    books(t);
    for (const auto& c : cases) {
        const auto s = runreport(t.db(), reportkind::takings, in(c.from, c.to));
        EXPECT_EQ(s.rows.size(), c.days) << c.what;
        std::vector<std::string> busy;
        for (const auto& row : cells(s)) {
            // The date takes the first 10 characters, so the rest tells whether the day had any
            // business. A sale without a price survives this filter, because its count is 1.
            if (row.substr(10) != "|0|0|0|0|0") busy.push_back(row);
        }
        EXPECT_EQ(busy, c.rows) << c.what;
        EXPECT_EQ(joined(s.total), c.total) << c.what;
        // Quiet days get a bar too, so bars and rows stay in step.
        EXPECT_EQ(s.bars.size(), c.days) << c.what;
        // Takings arrive complete in the first sheet, whatever the length of the period here.
        EXPECT_FALSE(s.more) << c.what;
    }
}

TEST(takings, a_long_period_goes_by_month_with_a_bar_each) {
    testdb t;
    books(t);
    // The period begins in the middle of October, yet its row is labelled with the month alone.
    // Only lines inside the period count.
    const auto s = runreport(t.db(), reportkind::takings, in("2026-10-15", "2027-01-31"));
    EXPECT_EQ(s.headings.front(), "月份");
    EXPECT_EQ(cells(s), (std::vector<std::string>{"2026-10|0|0|0|0|0", "2026-11|1|30|0|0|30", "2026-12|2|30|4|15|45",
                                                  "2027-01|0|0|1|4|4"}));
    ASSERT_EQ(s.bars.size(), 4u);
    EXPECT_EQ(s.bars[2].label, "2026-12");
    // The bar carries the amounts of sales and rentals together: 30 + 15.
    EXPECT_EQ(s.bars[2].value, 45);
    EXPECT_EQ(joined(s.total), "合计|3|60|5|19|79");
}

TEST(top, films_rented_most_come_first_under_the_name_they_last_had_in_the_period) {
    struct topcase {
        const char* what;
        const char* from;
        const char* to;
        int limit;
        std::vector<std::string> rows;
    };
    // Films with the same count are ordered by number, not by amount: F2 with 1 rental and 0
    // stands before F3 with 1 rental and 4. In the last case F1 and F3 both have two rentals, so
    // F1 leads again. Sales and returns play no part.
    const topcase cases[] = {
        {"an empty period", "2026-12-03", "2026-12-09", 20, {}},
        // f1 and F1 are one film under the case rule; its name is the one of its last rental.
        {"renamed since", "2026-12-01", "2026-12-31", 20, {"1|F1|英雄|2|11", "2|F2|无价|1|0", "3|F3|卧虎|1|4"}},
        {"before the rename", "2026-12-01", "2026-12-09", 20, {"1|F1|旧名|1|5", "2|F2|无价|1|0"}},
        {"the limit", "2026-12-01", "2026-12-31", 1, {"1|F1|英雄|2|11"}},
        {"the last second", "2026-12-31", "2026-12-31", 20, {"1|F3|卧虎|1|4"}},
        // A long period is counted film by film rather than in time order: the same answers.
        {"a long period", "2026-10-01", "2026-12-31", 20, {"1|F1|英雄|2|11", "2|F2|无价|1|0", "3|F3|卧虎|1|4"}},
        {"a long period, its limit", "2026-10-01", "2027-03-31", 2, {"1|F1|英雄|2|11", "2|F3|卧虎|2|8"}},
    };
    testdb t;
    books(t);
    for (const auto& c : cases) {
        auto o = in(c.from, c.to);
        o.limit = c.limit;
        EXPECT_EQ(cells(runreport(t.db(), reportkind::top, o)), c.rows) << c.what;
    }
}

// A month's films are counted in blocks of text: numbers of any length,
// longer than a block too, are one film under the case rule.
TEST(top, films_of_long_numbers_are_counted_as_one_film_each) {
    testdb t;
    // The two numbers are 70001 characters long and differ only in the last, so a comparison that
    // stops early would merge them into one film.
    const std::string a = std::string(70000, 'X') + "1", b = std::string(70000, 'X') + "2";
    std::string lower = a;
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF.
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // The film b is rented first but must come last, which shows that the order of the result does
    // not follow the order of reading.
    line(t, "2026-12-02T10:00:00", "出租", b, "乙片", "甲", 5LL);
    line(t, "2026-12-03T10:00:00", "出租", a, "甲片", "甲", 5LL);
    line(t, "2026-12-04T10:00:00", "出租", "F1", "英雄", "甲", 5LL);
    line(t, "2026-12-05T10:00:00", "出租", lower, "甲片新名", "甲", 4LL);
    const auto s = runreport(t.db(), reportkind::top, in("2026-12-01", "2026-12-31"));
    std::vector<std::string> rows;
    for (const auto& r : s.rows) {
        // The long numbers are replaced by a and b, so that a failed comparison stays readable.
        // The match with a also demands its upper case spelling.
        rows.push_back(r.cells[1] == a ? "a" : r.cells[1] == b ? "b" : r.cells[1]);
        for (const std::size_t c : {2u, 3u, 4u}) rows.back() += "|" + r.cells[c];
    }
    // Rentals of a and of its lower case form add up to 2 and 5 + 4 = 9, under the name of the
    // later one. F1 and b tie at 1 and follow by number.
    EXPECT_EQ(rows, (std::vector<std::string>{"a|甲片新名|2|9", "F1|英雄|1|5", "b|乙片|1|5"}));
}

TEST(out, open_rentals_come_oldest_first_with_the_days_out_and_the_late_ones_marked) {
    testdb t;
    t.addfilm("F1", "英雄");
    t.addfilm("F2", "无间道");
    // The rental of f2 must find the name of F2 but show the number as it was written. The rows
    // are put in out of date order, and two share the 15th.
    t.exec(
        "insert into 客户日志 (客户姓名, 影片编号, 借盘时期) values ('甲', 'F1', '2026-12-15'), ('乙', 'f2', "
        "'2026-12-14'), "
        "('丙', 'F9', '2026-11-01'), ('丁', 'F1', '2026-12-22'), ('戊', 'F2', '2026-12-15')");
    auto o = in("2026-12-22", "2026-12-22");
    auto s = runreport(t.db(), reportkind::out, o);
    // 14 days out is late at N = 7, 7 days is not; a deleted film shows no name.
    EXPECT_EQ(cells(s), (std::vector<std::string>{"2026-11-01|丙|F9||51|是 *", "2026-12-14|乙|f2|无间道|8|是 *",
                                                  "2026-12-15|甲|F1|英雄|7|", "2026-12-15|戊|F2|无间道|7|",
                                                  "2026-12-22|丁|F1|英雄|0|"}));
    EXPECT_NE(s.note.find("共 5 张"), std::string::npos) << s.note;
    EXPECT_NE(s.note.find("超过 7 天的 2 张"), std::string::npos) << s.note;
    // N chosen, and a period that ends earlier.
    o.days = 0;
    // The start of the period is no lower limit for this report: the disc of 2026-11-01 is still
    // out and stays in the list. Only the end cuts it short.
    o.range = {"2026-12-01", "2026-12-14"};
    s = runreport(t.db(), reportkind::out, o);
    EXPECT_EQ(cells(s), (std::vector<std::string>{"2026-11-01|丙|F9||51|是 *", "2026-12-14|乙|f2|无间道|8|是 *"}));
    EXPECT_NE(s.note.find("共 2 张，其中借出超过 0 天的 2 张"), std::string::npos) << s.note;
    EXPECT_EQ(s.note.rfind("2026-12-14 以前借出、截至 2026-12-22 未还", 0), 0u) << s.note;
}

TEST(out, the_note_names_the_day_it_was_made_and_a_rental_dated_later_stands_out_as_such) {
    testdb t;
    t.addfilm("F1", "英雄");
    t.exec(
        "insert into 客户日志 (客户姓名, 影片编号, 借盘时期) values ('甲', 'F1', '2026-12-24'), ('乙', 'F1', "
        "'2100-01-01'), "
        "('丙', 'F1', '2026-12-25'), ('丁', 'F1', '2026-12-31')");
    auto o = in("2026-12-01", "2026-12-31");  // this month, made on the 25th
    o.today = "2026-12-25";
    const auto s = runreport(t.db(), reportkind::out, o);
    // The note names today, the 25th, although the period runs to the 31st. It counts 3 discs
    // because the one dated 2100 lies beyond the period.
    EXPECT_EQ(s.note.rfind("截至 2026-12-25 借出、至今未还的光盘共 3 张", 0), 0u) << s.note;
    // A date after today would give a negative number of days, so words stand in its place and the
    // row is marked.
    EXPECT_EQ(cells(s), (std::vector<std::string>{"2026-12-24|甲|F1|英雄|1|", "2026-12-25|丙|F1|英雄|0|",
                                                  "2026-12-31|丁|F1|英雄|日期晚于今天| *"}));
    // This is the last day with a year of four digits. The day after would be written 10000-01-01,
    // which as text sorts before 2100, so this bound must still let the far date in.
    o.range.to = "9999-12-31";
    const auto all = runreport(t.db(), reportkind::out, o);
    ASSERT_EQ(all.rows.size(), 4u);
    EXPECT_EQ(cells(all).back(), "2100-01-01|乙|F1|英雄|日期晚于今天| *");
}

TEST(stock, films_at_or_below_the_level_come_lowest_first_and_read_on_in_windows) {
    testdb t;
    const std::pair<const char*, long long> films[] = {{"F1", 5}, {"F2", 2}, {"F3", -1}, {"F4", 2},
                                                       {"F5", 0}, {"F6", 2}, {"F7", 3}};
    for (const auto& [number, stock] : films) t.addfilm(number, std::string("片") + number, stock);
    t.addfilm("F8", "片F8", 1);
    // A stock of Null is unknown, not low, so F8 must not be listed or counted although it was
    // added with 1.
    t.exec("update 影片资料 set 总数 = null where 影片编号 = 'F8'");
    auto o = in("2026-12-22", "2026-12-22");
    const std::vector<std::string> all = {"F3|片F3|-1", "F5|片F5|0", "F2|片F2|2", "F4|片F4|2", "F6|片F6|2"};
    // Films of equal stock keep the order they were added in. A first window of 3 ends after F2,
    // in the middle of the three films with 2, so reading on must continue with F4 rather than
    // with the next stock.
    for (std::size_t first : {1u, 2u, 3u, 200u}) {
        const auto s = runreport(t.db(), reportkind::stock, o, first);
        // A window of 200 takes all five rows, so nothing is left to read.
        EXPECT_EQ(s.more, first < all.size()) << first;
        std::vector<std::string> seen = cells(s);
        // This first pass throws its rows away. The second one over the same sheet must still give
        // them all, so reading on may not use up the sheet.
        eachrow(t.db(), s, o, [](const reportrow&) {});
        std::vector<std::string> every;
        eachrow(t.db(), s, o, [&every](const reportrow& r) { every.push_back(joined(r.cells)); });
        EXPECT_EQ(every, all) << "first " << first;
        EXPECT_EQ(seen, std::vector<std::string>(all.begin(), all.begin() + std::min(first, all.size()))) << first;
    }
    EXPECT_NE(runreport(t.db(), reportkind::stock, o).note.find("共 5 部"), std::string::npos);
    // The level itself is included: F5 with 0 stays.
    o.atmost = 0;
    EXPECT_EQ(cells(runreport(t.db(), reportkind::stock, o)), (std::vector<std::string>{"F3|片F3|-1", "F5|片F5|0"}));
}

TEST(out, windows_read_on_past_rows_of_one_date_without_a_gap_or_a_repeat) {
    testdb t;
    for (int i = 0; i < 7; ++i) {
        t.exec("insert into 客户日志 (客户姓名, 影片编号, 借盘时期) values (?, 'F1', ?)",
               {dbvalue("客" + std::to_string(i)), dbvalue(std::string(i < 5 ? "2026-12-01" : "2026-12-02"))});
    }
    const auto o = in("2026-12-22", "2026-12-22");
    // Five rentals share the first date. Windows of 1, 2 and 4 end inside that group and one of 5
    // ends right at its edge, so continuing by date alone would repeat or lose customers.
    for (std::size_t first : {1u, 2u, 4u, 5u}) {
        std::vector<std::string> names;
        eachrow(t.db(), runreport(t.db(), reportkind::out, o, first), o,
                [&names](const reportrow& r) { names.push_back(r.cells[1]); });
        EXPECT_EQ(names, (std::vector<std::string>{"客0", "客1", "客2", "客3", "客4", "客5", "客6"})) << first;
    }
}

TEST(reports, each_report_reads_through_an_index_not_a_scan_of_its_table) {
    testdb t;
    RENTORA_FILE_ONLY(t);
    // The statements are written out here and not taken from the reports, so a changed query or
    // index in the reports needs the same change in this list. COVERING means that the index alone
    // holds the columns asked for and the table is not visited. The condition with not and rowid
    // is the form used to read on: it leaves out the rows of the boundary value that were already
    // seen.
    const char* const plans[][2] = {
        {"select 交易时间, 交易类型, 金额 from 交易记录 where 交易类型 <> '归还' and 交易时间 >= '1' and 交易时间 < "
         "'2' "
         "order by 交易时间",
         "COVERING INDEX 交易记录_收入"},
        {"select 影片编号, 金额, rowid from 交易记录 where 交易类型 = '出租' and 交易时间 >= '1' and 交易时间 < '2' "
         "order by 交易时间",
         "COVERING INDEX 交易记录_出租"},
        {"select 影片编号, 交易时间, 金额, rowid from 交易记录 where 交易类型 = '出租' order by 影片编号, 交易时间",
         "COVERING INDEX 交易记录_排行"},
        {"select 影片编号, 交易时间, 金额, rowid from 交易记录 where 交易类型 = '出租' and 影片编号 >= 'f1' and "
         "影片编号 < 'f5' order by 影片编号, 交易时间",
         "COVERING INDEX 交易记录_排行"},
        // The best films' names, and the samples that cut the journal into parts: one statement each.
        {"select rowid, 影片名称 from 交易记录 where rowid in (?, ?, ?)", "INTEGER PRIMARY KEY"},
        {"select rowid, 借盘时期 from 客户日志 where 借盘时期 >= '' and 借盘时期 <= '2' and not (借盘时期 = '' and "
         "rowid <= 0) "
         "order by 借盘时期, rowid limit 5",
         "INDEX 客户日志_借盘"},
        {"select rowid, 总数 from 影片资料 where 总数 >= 0 and 总数 <= 2 and not (总数 = 0 and rowid <= 0) "
         "order by 总数, rowid limit 5",
         "INDEX 影片资料_总数"},
    };
    for (const auto& [sql, index] : plans) {
        // EXPLAIN QUERY PLAN only describes how a statement would run, so the placeholders can
        // stay without values.
        const auto plan = t.rows(std::string("explain query plan ") + sql);
        std::string all;
        for (const auto& p : plan) all += p + "\n";
        EXPECT_NE(all.find(index), std::string::npos) << sql << "\n" << all;
        // A temporary B-tree here would mean sorting the rows after reading them, instead of
        // taking them in index order.
        EXPECT_EQ(all.find("TEMP B-TREE"), std::string::npos) << sql << "\n" << all;
    }
}

TEST(reports, options_that_cannot_be_used_are_refused_with_the_reason) {
    // A day with one digit breaks the format, February 30 has the right form but does not exist,
    // and a period of one day is accepted. An empty reason stands for options that can be used.
    const std::pair<reportoptions, const char*> cases[] = {
        {in("2026-12-1", "2026-12-31"), "请按 YYYY-MM-DD 的格式输入起止日期"},
        {in("2026-02-30", "2026-03-01"), "请按 YYYY-MM-DD 的格式输入起止日期"},
        {in("2026-12-31", "2026-12-01"), "开始日期不能晚于结束日期"},
        {in("2026-12-01", "2026-12-01"), ""},
    };
    for (const auto& [o, reason] : cases) {
        // An empty reason is the beginning of any text, so for accepted options this check proves
        // nothing; the next one demands that the answer is empty.
        EXPECT_EQ(checkoptions(o).rfind(reason, 0), 0u) << o.range.from << ": " << checkoptions(o);
        EXPECT_EQ(checkoptions(o).empty(), *reason == '\0');
    }
}

}  // namespace

namespace {

TEST(out, the_counts_over_a_long_run_of_dates_miss_and_repeat_no_disc) {
    testdb t;
    RENTORA_FILE_ONLY(t);
    // Two discs a day through November and December, and two with dates no calendar has.
    t.exec(
        "with recursive n(i) as (select 0 union all select i + 1 from n where i < 121) "
        "insert into 客户日志 (客户姓名, 影片编号, 借盘时期) select '客' || i, 'F1', date('2026-11-01', '+' || (i / 2) "
        "|| ' days') from n");
    // As text the empty date sorts before all others, and 2026-12-1x falls between 2026-12-19 and
    // 2026-12-20. The counts follow that order and may not stumble over either.
    t.exec("insert into 客户日志 (客户姓名, 影片编号, 借盘时期) values ('甲', 'F1', ''), ('乙', 'F1', '2026-12-1x')");
    // The ends lie after today, on today, on the second day and on the first day of the run, so
    // the period cuts it at different places.
    for (const char* to : {"2026-12-31", "2026-12-22", "2026-11-02", "2026-11-01"}) {
        for (int days : {0, 7, 30, 100}) {
            auto o = in("2026-01-01", to);
            o.days = days;
            const auto s = runreport(t.db(), reportkind::out, o);
            // A disc is late when its date is before today minus N, and it is listed only up to
            // the end of the period, so the earlier bound decides. With N = 7 that is 2026-12-15,
            // but for a period to 2026-11-02 it is 2026-11-03. With N = 100 it is 2026-09-13, and
            // only the empty date lies before it.
            const std::string cutoff = std::min(isodate(*daynumber(o.today) - days), nextday(to));
            const std::string all =
                t.value("select count(*) from 客户日志 where 借盘时期 <= ?", {dbvalue(std::string(to))});
            const std::string late = t.value("select count(*) from 客户日志 where 借盘时期 < ?", {dbvalue(cutoff)});
            EXPECT_NE(s.note.find("共 " + all + " 张，其中借出超过 " + std::to_string(days) + " 天的 " + late + " 张"),
                      std::string::npos)
                << to << " " << days << ": " << s.note;
        }
    }
}

}  // namespace

namespace {

// Enough lines that the long scans run in parts: the parts must give what one
// scan of the same lines gives, counted here by the engine itself.
TEST(reports, long_scans_in_parts_agree_with_the_engine_counting_the_same_lines) {
    testdb t;
    RENTORA_FILE_ONLY(t);
    // One line each 526 seconds, 60000 in all, covers about a year. Of five lines one is a sale,
    // two are rentals and two are returns. The film numbers are scattered over 3001 values, some
    // with a small f, and the price is missing in each eleventh line, so the case rule and Null
    // are met in the long scans too.
    t.exec(
        "with recursive n(i) as (select 0 union all select i + 1 from n where i < 59999) "
        "insert into 交易记录 (交易时间, 交易类型, 影片编号, 影片名称, 客户姓名, 金额, 管理员, 借盘时期) select "
        "strftime('%Y-%m-%dT%H:%M:%S', 1766448000 + i * 526, 'unixepoch'), "
        "case i % 5 when 0 then '销售' when 3 then '归还' when 4 then '归还' else '出租' end, "
        "case when i % 7 = 0 then 'f' else 'F' end || ((i * 7919) % 3001), '片' || ((i * 7919) % 3001) || '-' || (i % "
        "4), "
        "'客', "
        "case when i % 11 = 0 then null else 1 + i % 9 end, '店长', null from n");
    // The 60000 rentals fall on 200 dates from 2026-06-01 to 2026-12-17, 300 on each, so equal
    // dates form long runs.
    t.exec(
        "with recursive n(i) as (select 0 union all select i + 1 from n where i < 59999) "
        "insert into 客户日志 (客户姓名, 影片编号, 借盘时期) select '客' || i, 'F1', date('2026-06-01', '+' || (i % "
        "200) || ' days') from n");
    auto o = in("2026-02-01", "2026-11-30");
    o.limit = 5;

    auto s = runreport(t.db(), reportkind::takings, o);
    // A comparison is 0 or 1 in SQLite, so summing it counts the lines. total() skips Null and
    // gives 0.0 where sum() would give Null. The upper bound is the day after the period and is
    // excluded, which takes in the last second of November 30.
    const auto sums = t.rows(
        "select substr(交易时间, 1, 7), sum(交易类型 = '销售'), total(case when 交易类型 = '销售' then 金额 end), "
        "sum(交易类型 = '出租'), total(case when 交易类型 = '出租' then 金额 end) from 交易记录 "
        "where 交易时间 >= '2026-02-01' and 交易时间 < '2026-12-01' group by 1 order by 1");
    ASSERT_EQ(s.rows.size(), sums.size());
    for (std::size_t i = 0; i < sums.size(); ++i) {
        std::string want = sums[i];
        // total() returns a real number, so 45 arrives as 45.0. The .0 is removed and the bar
        // after it kept, to match the whole numbers in the report.
        for (const char* real : {".0|", ".0"}) {
            for (auto at = want.find(real); at != std::string::npos; at = want.find(real)) want.erase(at, 2);
        }
        // The last cell, the sum of both amounts, has no column in the query and is left out of
        // the comparison.
        EXPECT_EQ(joined(std::vector<std::string>(s.rows[i].cells.begin(), s.rows[i].cells.end() - 1)), want);
    }

    // A long period by film in parts, and a month in time order; a film's name
    // is the one of its last rental in the period, which the lines vary.
    for (const auto& [from, to, until] :
         {std::tuple{"2026-02-01", "2026-11-30", "2026-12-01"}, std::tuple{"2026-06-01", "2026-06-30", "2026-07-01"}}) {
        // The report takes the last day as included, the query the day after as excluded; to and
        // until name the same end.
        o.range = {from, to};
        s = runreport(t.db(), reportkind::top, o);
        const dbparams range = {dbvalue(std::string(from)), dbvalue(std::string(until))};
        // The number is turned to upper case on both sides, because the spelling of a film varies
        // between f and F. The inner query finds the name of the last rental within the same
        // bounds. Ties go by number in lower case, and the limit equals o.limit.
        const auto best = t.rows(
            "select upper(j.影片编号), count(*), total(j.金额), (select k.影片名称 from 交易记录 k where k.影片编号 = "
            "j.影片编号 and k.交易类型 = '出租' and k.交易时间 >= ?1 and k.交易时间 < ?2 order by k.交易时间 desc "
            "limit 1) from 交易记录 j where j.交易类型 = '出租' and j.交易时间 >= ?1 and j.交易时间 < ?2 "
            "group by j.影片编号 order by count(*) desc, lower(j.影片编号) limit 5",
            range);
        ASSERT_EQ(s.rows.size(), best.size()) << from;
        for (std::size_t i = 0; i < best.size(); ++i) {
            const auto& r = s.rows[i].cells;
            std::string number = r[1];
            // As with tolower, the cast keeps toupper away from negative values.
            for (char& ch : number) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            // The amount gets .0 added, since it is compared with the real number from total().
            EXPECT_EQ(number + "|" + r[3] + "|" + r[4] + ".0|" + r[2], best[i]) << from << " " << i;
        }
        const std::string films = t.value(
            "select count(distinct 影片编号) from 交易记录 where 交易类型 = '出租' and 交易时间 >= ? and 交易时间 < ?",
            range);
        // The note counts all films rented in the period, not just the five that are listed.
        EXPECT_NE(s.note.find("共有 " + films + " 部"), std::string::npos) << s.note;
    }

    o.range = {"2026-01-01", "2026-12-31"};
    s = runreport(t.db(), reportkind::out, o);
    // The bound is 7 days before today, 2026-12-22. A disc of the 15th is out for exactly 7 days
    // and not late, so the 197 dates up to the 14th count, 59100 discs.
    const std::string late = t.value("select count(*) from 客户日志 where 借盘时期 < '2026-12-15'");
    EXPECT_NE(s.note.find("共 60000 张，其中借出超过 7 天的 " + late + " 张"), std::string::npos) << s.note;
}

}  // namespace
