// The stock-take's writes and the cash-up's record with the power cut at each
// of their steps: the next start finds the file whole and exactly as before or
// after the write.
#include <gtest/gtest.h>

#include <iostream>

#include "cashup/shift.h"
#include "powerrun.h"
#include "stocktake/count.h"
#include "testdb.h"

namespace rentora::testing {
namespace {

// An open count with one disc of 英雄 found; 无间道 not counted yet.
void counting(testdb& t) {
    t.addfilm("F1", "英雄", 5);
    t.addfilm("F2", "无间道", 2);
    t.logon(testdb::admin);
    stocktake::start(t.ctx());
    stocktake::scan(t.ctx(), "F1");
}

// The context is a parameter, so this table can be built before there is a database to write to.
struct writecase {
    const char* what;
    std::function<void(context&)> act;
};

// gtest finds this by the argument's type and prints the write's name instead of the struct's
// bytes.
void PrintTo(const writecase& c, std::ostream* os) { *os << c.what; }

// Each write starts from the state counting() leaves: F1 scanned once, so takeback has a disc to
// take off; F2 not yet scanned; X9 a code no film was added under.
const writecase writes[] = {
    {"scan", [](context& c) { stocktake::scan(c, "F2"); }},
    {"unknown_code", [](context& c) { stocktake::scan(c, "X9"); }},
    {"takeback", [](context& c) { stocktake::takeback(c, "F1"); }},
    {"abandon", [](context& c) { stocktake::abandon(c); }},
    {"adjust", [](context& c) { stocktake::adjust(c, true); }},
};

class stocktakepower : public ::testing::TestWithParam<writecase> {};

TEST_P(stocktakepower, a_cut_at_any_step_leaves_the_count_whole_and_as_before_or_after) {
    const writecase& c = GetParam();
    testdb t;
    counting(t);
    const auto r = powerrun(t, c.act);
    std::cout << r.summary(c.what) << std::endl;
    EXPECT_TRUE(r.problems.empty()) << ::testing::PrintToString(r.problems);
    // Without these counts a write that did nothing would pass, since the file would look right
    // after each cut.
    EXPECT_GT(r.cuts, 2u) << "the write wrote nothing";
    EXPECT_GT(r.before, 0);
    EXPECT_GT(r.after, 0) << "no cut found the write done";
}

// gtest wants unique names of letters, digits and underscores, which binds the what of each write.
INSTANTIATE_TEST_SUITE_P(stocktake, stocktakepower, ::testing::ValuesIn(writes),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(cashuppower, a_cut_at_any_step_leaves_the_shift_recorded_whole_or_not_at_all) {
    testdb t;
    t.exec(
        "insert into 交易记录 (交易时间, 交易类型, 影片编号, 影片名称, 客户姓名, 金额, 管理员) "
        "values ('2026-12-22T09:30:00', '销售', 'F1', '英雄', '张三', 30, ?)",
        {dbvalue(std::string(testdb::admin))});
    t.logon(testdb::admin);
    t.shared.since = "2026-12-22T09:00:00";
    // The sale of 30 against 25 counted gives the five short of the note. If load() fails, the
    // click is never reached and the counts below have to show it.
    const auto r = powerrun(t, [](context& c) {
        cashup::cashupdesk desk(c);
        if (!desk.load()) return;
        desk.counted.text = "25";
        desk.note.text = "少了五元";
        desk.qd_click();
    });
    std::cout << r.summary("cashup") << std::endl;
    EXPECT_TRUE(r.problems.empty()) << ::testing::PrintToString(r.problems);
    EXPECT_GT(r.cuts, 2u);
    EXPECT_GT(r.before, 0);
    EXPECT_GT(r.after, 0);
}

}  // namespace
}  // namespace rentora::testing
