// Amounts no price of the program can make, as a file written by other hands
// may hold: the sums of the reports stop at the ends of the range instead of
// turning round.
#include <gtest/gtest.h>

#include <limits>

#include "fixture.h"
#include "reports/reports.h"
#include "testdb.h"

using namespace rentora;
using rentora::testing::line;
using rentora::testing::testdb;

namespace {

constexpr long long most = std::numeric_limits<long long>::max();
constexpr long long least = std::numeric_limits<long long>::min();

TEST(amounts, the_takings_and_the_best_renters_never_overflow_their_sums) {
    const struct {
        const char* what;
        std::vector<std::pair<const char*, long long>> lines;  // kind and amount, all of film F1 on one day
        std::string takings, rented;                           // the takings' total; F1's rental sum
    } cases[] = {
        {"two huge sales and a rental", {{"销售", most}, {"销售", most}, {"出租", 5}}, std::to_string(most), "5"},
        {"huge rentals", {{"出租", most}, {"出租", 100}}, std::to_string(most), std::to_string(most)},
        // The undone rentals are summed apart, held at the lowest, then taken off the film's.
        {"huge undos of rentals",
         {{"出租", 5}, {"出租", 5}, {"出租", 5}, {"撤销出租", least}, {"撤销出租", least}},
         std::to_string(least),
         std::to_string(least + 15)},
        {"within the range",
         {{"销售", 2147483647}, {"出租", 2147483647}, {"出租", 2147483647}, {"撤销出租", -2147483647}},
         "4294967294",
         "2147483647"},
    };
    for (const auto& c : cases) {
        testdb t;
        int minute = 10;
        for (const auto& [kind, amount] : c.lines) {
            line(t, "2026-12-01T10:" + std::to_string(minute++) + ":00", kind, "F1", "英雄", "甲", amount);
        }
        reportoptions o;
        o.range = {"2026-12-01", "2026-12-31"};
        o.today = "2026-12-22";
        const auto takings = runreport(t.db(), reportkind::takings, o);
        ASSERT_FALSE(takings.total.empty()) << c.what;
        EXPECT_EQ(takings.total.back(), c.takings) << c.what;
        EXPECT_NE(takings.note.find("合计 " + c.takings + " 元"), std::string::npos) << c.what << ": " << takings.note;
        const auto top = runreport(t.db(), reportkind::top, o);
        ASSERT_EQ(top.rows.size(), 1u) << c.what;
        EXPECT_EQ(top.rows[0].cells.back(), c.rented) << c.what;
    }
}

}  // namespace
