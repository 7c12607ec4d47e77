// An undo takes the amount of its line off: an amount that has no negation
// (only a file written by other hands can hold one) is refused, not stored
// as it was.
#include <gtest/gtest.h>

#include <limits>

#include "counter/undo.h"
#include "testdb.h"

using namespace rentora;
using rentora::testing::testdb;

namespace {

TEST(undoamount, an_amount_without_a_negation_is_refused_and_the_lowest_price_is_taken_off_whole) {
    const struct {
        long long amount;
        bool undone;
        const char* stored;  // the undo line's amount
    } cases[] = {
        {std::numeric_limits<long long>::min(), false, ""},
        {std::numeric_limits<long long>::max(), true, "-9223372036854775807"},
        {-2147483648LL, true, "2147483648"},
    };
    for (const auto& c : cases) {
        testdb t;
        t.addfilm("F1", "英雄", 5);
        t.clock.time = "14:10:00";
        t.logon("店长");
        t.exec(
            "insert into 交易记录 (交易时间, 交易类型, 影片编号, 影片名称, 客户姓名, 金额, 管理员) "
            "values ('2026-12-22T14:03:05', '销售', 'F1', '英雄', '李四', ?, '店长')",
            {dbvalue(c.amount)});
        t.exec("update 影片资料 set 总数 = 4");
        const std::string row = t.value("select rowid from 交易记录");
        EXPECT_EQ(undodesk(t.ctx()).line_click(std::stoll(row)), c.undone) << c.amount << ": " << t.msg.last();
        if (!c.undone) {
            EXPECT_EQ(t.msg.last(), "这一笔的金额不是本系统能写下的金额，不能撤销！！！");
            EXPECT_EQ(t.count("交易记录"), 1);
            EXPECT_EQ(t.count("撤销记录"), 0);
            EXPECT_EQ(t.value("select 总数 from 影片资料"), "4");
            continue;
        }
        EXPECT_EQ(t.value("select 金额 from 交易记录 where 交易类型 = '撤销销售'"), c.stored) << c.amount;
        EXPECT_EQ(t.value("select 总数 from 影片资料"), "5");
    }
}

}  // namespace
