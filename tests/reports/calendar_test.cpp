// The reports at the ends of the calendar and at the rule between days and months.
#include <gtest/gtest.h>

#include "fixture.h"
#include "reports/period.h"
#include "reports/reports.h"
#include "testdb.h"

using namespace rentora;
using rentora::testing::line;
using rentora::testing::testdb;

namespace {

// A fixed today keeps the results independent of the clock.
reportoptions in(const std::string& from, const std::string& to) {
    reportoptions o;
    o.range = {from, to};
    o.today = "2026-12-22";
    return o;
}

TEST(calendar, the_first_and_the_last_days_a_report_accepts_are_reported_whole) {
    testdb t;
    // One sale on the first day of the calendar and two rentals in the last second of the last, so
    // a range that loses either end loses money from its totals.
    line(t, "0001-01-01T00:00:00", "销售", "F1", "甲", "甲", 3LL);
    line(t, "9999-12-31T23:59:59", "出租", "F1", "甲", "乙", 5LL);
    line(t, "9999-12-31T23:59:59", "出租", "F2", "乙", "乙", 4LL);
    t.exec("insert into 客户日志 (客户姓名, 影片编号, 借盘时期) values ('丙', 'F1', '9999-12-31')");
    // The joined cells are the date, then count and amount of sales, count and amount of rentals,
    // and the sum. The two rentals of 5 and 4 give 0|0|2|9|9. Days or months without a line still
    // get a row, hence 31 or 12 rows.
    const struct {
        const char* from;
        const char* to;
        std::size_t rows;
        const char* first;
        const char* last;
        const char* total;
    } cases[] = {
        {"9999-12-01", "9999-12-31", 31, "9999-12-01", "9999-12-31|0|0|2|9|9", "合计|0|0|2|9|9"},
        {"9999-12-31", "9999-12-31", 1, "9999-12-31", "9999-12-31|0|0|2|9|9", "合计|0|0|2|9|9"},
        {"9999-01-01", "9999-12-31", 12, "9999-01", "9999-12|0|0|2|9|9", "合计|0|0|2|9|9"},
        {"0001-01-01", "0001-01-31", 31, "0001-01-01", "0001-01-31|0|0|0|0|0", "合计|1|3|0|0|3"},
        {"0001-01-01", "0001-12-31", 12, "0001-01", "0001-12|0|0|0|0|0", "合计|1|3|0|0|3"},
    };
    const auto joined = [](const std::vector<std::string>& v) {
        std::string out;
        for (const auto& c : v) out += (out.empty() ? "" : "|") + c;
        return out;
    };
    for (const auto& c : cases) {
        const auto s = runreport(t.db(), reportkind::takings, in(c.from, c.to));
        // Stops the test on a wrong row count, since front() and back() must not be called on an
        // empty list.
        ASSERT_EQ(s.rows.size(), c.rows) << c.from << " " << c.to;
        EXPECT_EQ(s.rows.front().cells.front(), c.first) << c.from << " " << c.to;
        EXPECT_EQ(joined(s.rows.back().cells), c.last) << c.from << " " << c.to;
        EXPECT_EQ(joined(s.total), c.total) << c.from << " " << c.to;
    }
    // Both films went out once on that day; F1 leads with one rental for 5, ahead of F2 with 4.
    const auto top = runreport(t.db(), reportkind::top, in("9999-12-31", "9999-12-31"));
    ASSERT_EQ(top.rows.size(), 2u);
    EXPECT_EQ(joined(top.rows[0].cells), "1|F1|甲|1|5");
    auto o = in("9999-12-01", "9999-12-31");
    // Today has to move along, or the disc borrowed on 9999-12-31 would have gone out after today.
    o.today = "9999-12-31";
    const auto out = runreport(t.db(), reportkind::out, o);
    // Only the row put into 客户日志 counts as a disc still out; the two rental lines add none.
    ASSERT_EQ(out.rows.size(), 1u);
    EXPECT_EQ(out.rows[0].cells[1], "丙");
}

TEST(calendar, dates_outside_the_years_1_to_9999_are_refused) {
    // "-001-01-01" has the ten characters of a good date, so a check of the length alone would let
    // it through; "10000-01-01" has one too many.
    for (const char* date : {"0000-12-31", "10000-01-01", "0000-01-01", "-001-01-01"}) {
        EXPECT_FALSE(isdate(date)) << date;
        // rfind from position 0 asks whether the message begins with this text. Each bad date is
        // tried at both ends of the range, with a good one opposite.
        EXPECT_EQ(checkoptions(in(date, "2026-12-01")).rfind("请按 YYYY-MM-DD", 0), 0u) << date;
        EXPECT_EQ(checkoptions(in("2026-12-01", date)).rfind("请按 YYYY-MM-DD", 0), 0u) << date;
    }
    for (const char* date : {"0001-01-01", "9999-12-31"}) EXPECT_TRUE(isdate(date)) << date;
    // Counting days back past the first day stays on the calendar.
    EXPECT_EQ(isodate(*daynumber("0001-01-01") - 100000000L), "0001-01-01");
    // Past the last day the result is held at that day, where a plain count would give a year of
    // five digits.
    EXPECT_EQ(isodate(*daynumber("9999-12-31") + 1), "9999-12-31");
    // Compared as text: "10000-01-01" would sort before "9999-12-31" and so could not serve as the
    // end of a range. The result must sort behind the last second of the day.
    EXPECT_GT(dayafter("9999-12-31"), std::string("9999-12-31T23:59:59"));
    EXPECT_EQ(dayafter("2026-12-31"), "2027-01-01");
    // The end of this month cannot be found through the first day of the next, which is off the
    // calendar.
    EXPECT_EQ(monthof("9999-12-25").to, "9999-12-31");
}

TEST(calendar, a_period_of_two_months_goes_by_day_and_a_longer_one_by_month) {
    // By day as long as the end lies before the same day two months on, held at the month's last
    // day if it has no such day. From 2026-12-31 that limit is 2027-02-28, so the 27th still goes
    // by day. The number of days does not decide: 62 days from July 1 go by day, 62 from January 1
    // by month.
    const struct {
        const char* from;
        const char* to;
        bool months;
    } cases[] = {
        {"2026-07-01", "2026-08-31", false},  // two months, 62 days
        {"2026-07-01", "2026-09-01", true},   // a day longer, 63
        {"2026-12-01", "2027-01-31", false},  // two months of 62 days over the new year
        {"2026-01-01", "2026-03-03", true},   // 62 days, longer than January and February
        {"2026-01-01", "2026-02-28", false},  // 59 days, two months
        {"2026-01-01", "2026-03-01", true},   // 60 days
        {"2026-01-31", "2026-03-30", false},  // to the day before the 31st two months on, held at March's 31st
        {"2026-01-31", "2026-03-31", true},
        {"2026-12-31", "2027-02-27", false},  // February has no 31st: its last day counts
        {"2026-12-31", "2027-02-28", true},
        {"9999-11-01", "9999-12-31", false},  // two months on would be past the calendar
        {"2026-12-22", "2026-12-22", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bymonth({c.from, c.to}), c.months) << c.from << " " << c.to;
        // An empty database will do, because the first heading depends on the period and not on
        // the lines. It shows that the report follows the same rule as bymonth.
        testdb t;
        const auto s = runreport(t.db(), reportkind::takings, in(c.from, c.to));
        EXPECT_EQ(s.headings.front(), c.months ? "月份" : "日期") << c.from << " " << c.to;
    }
}

// The days of a sheet by day are written a month at a time: across each
// month's end, a leap day and the new year, every day comes once, in order.
TEST(calendar, a_sheet_by_day_has_every_day_of_its_period_once) {
    const struct {
        const char *from, *to;
    } cases[] = {
        {"2026-07-15", "2026-09-13"},  // two months' ends, of 31 days each
        {"2028-01-31", "2028-03-30"},  // a leap February
        {"2027-02-01", "2027-03-31"},  // a February of 28 days
        {"2026-12-09", "2027-02-08"},  // the new year
        {"9999-11-01", "9999-12-31"},  // to the calendar's last day
        {"2026-04-30", "2026-04-30"},  // one day, a month's last
    };
    for (const auto& c : cases) {
        std::vector<std::string> want;
        for (std::string d = c.from; d <= c.to; d = dayafter(d)) want.push_back(d);
        EXPECT_EQ(daysof({c.from, c.to}), want) << c.from << " " << c.to;
        testdb t;
        const auto s = runreport(t.db(), reportkind::takings, in(c.from, c.to));
        ASSERT_EQ(s.rows.size(), want.size()) << c.from << " " << c.to;
        for (std::size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(s.rows[i].cells.front(), want[i]) << c.from << " " << c.to;
            EXPECT_EQ(s.bars[i].label, want[i].substr(5)) << c.from << " " << c.to;
        }
    }
}

}  // namespace

TEST(calendar, one_end_of_a_period_speaks_of_that_ends_month) {
    const struct {
        const char *from, *to, *today, *wantfrom, *wantto;
    } cases[] = {
        {"", "2026-12-31", "2027-01-04", "2026-12-01", "2026-12-31"},  // a lone end, asked in the next year
        {"", "2027-01-01", "2026-12-31", "2027-01-01", "2027-01-01"},  // a lone end on New Year's Day
        {"2026-12-05", "", "2027-01-04", "2026-12-05", "2026-12-31"},  // a lone start in an ended month
        {"2027-01-02", "", "2027-01-04", "2027-01-02", "2027-01-04"},  // this month: up to today
        {"2027-01-10", "", "2027-01-04", "2027-01-10", "2027-01-31"},  // a start after today: its month
        {"2028-02-03", "", "2028-03-01", "2028-02-03", "2028-02-29"},  // a leap February
        {"", "", "2027-12-31", "2027-12-01", "2027-12-31"},            // neither: today's month
        {"2026-11-02", "2026-11-05", "2027-01-04", "2026-11-02", "2026-11-05"},
        {"", "2026-02-30", "2027-01-04", "", "2026-02-30"},  // no date: left for the check to name
    };
    for (const auto& c : cases) {
        const period p = fillperiod(c.from, c.to, c.today);
        EXPECT_EQ(p.from, c.wantfrom) << c.from << " " << c.to << " " << c.today;
        EXPECT_EQ(p.to, c.wantto) << c.from << " " << c.to << " " << c.today;
    }
}
