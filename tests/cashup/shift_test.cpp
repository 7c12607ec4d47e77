#include <gtest/gtest.h>

#include <limits>

#include "cashup/shift.h"
#include "faultvfs.h"
#include "shell/mainwindesk.h"
#include "shell/shiftsetting.h"
#include "store/passwords.h"
#include "testdb.h"

using namespace rentora;
using rentora::testing::testdb;

namespace {

// Writes one transaction at the time of day given in when, on one fixed day. A charged value of
// dbvalue() stores a Null amount. Film and customer are the same in each line because the sums do
// not depend on them.
void line(testdb& t, const char* when, const char* kind, dbvalue charged, const char* admin = testdb::admin) {
    t.exec(
        "insert into 交易记录 (交易时间, 交易类型, 影片编号, 影片名称, 客户姓名, 金额, 管理员) "
        "values (?, ?, 'F1', '英雄', '张三', ?, ?)",
        {dbvalue(std::string("2026-12-22T") + when), dbvalue(std::string(kind)), charged, dbvalue(std::string(admin))});
}

// 店长 logged in at 09:00 and leaves at 10:00 (the clock): a sale, two
// rentals (one of a film without a price), the sale undone, a return and a
// count's adjustment (no money); besides them lines of before the login,
// after now and of another account.
void shift(testdb& t) {
    // The second account owns the 09:50 line, and its lower level is what the test of the
    // setting's permission needs.
    t.exec("insert into 管理员 (名字, 密码, 级别, 解屏密码) values ('小王', ?, '普通管理员', ?)",
           {dbvalue(hashpw("a", t.db().cost())), dbvalue(hashpw("b", t.db().cost()))});
    // The login second itself belongs to the shift: 08:59:59 is left out and 09:00:00 counts. At
    // the other end 10:00:01 lies one second past the clock.
    line(t, "08:59:59", "销售", dbvalue(30LL));
    line(t, "09:00:00", "销售", dbvalue(30LL));
    line(t, "09:10:00", "出租", dbvalue(5LL));
    // A Null amount still counts as a rental but adds nothing, which gives 2 rentals and 5 in all.
    line(t, "09:20:00", "出租", dbvalue());
    line(t, "09:30:00", "撤销销售", dbvalue(-30LL));
    line(t, "09:40:00", "归还", dbvalue(0LL));
    line(t, "09:45:00", "盘点调整", dbvalue());
    line(t, "09:50:00", "销售", dbvalue(20LL), "小王");
    line(t, "10:00:01", "销售", dbvalue(10LL));
    // The same account at another counter: that drawer's sale. This
    // counter's own claim on its sale of 09:00 keeps it in.
    line(t, "09:55:00", "销售", dbvalue(40LL));
    // 交易号 holds the rowid of the transaction, found here by its time, which no other line shares.
    // Lines without a row in 柜台记录, such as the rental of 09:10, are counted for the account at
    // this counter.
    t.exec(
        "insert into 柜台记录 (交易号, 柜台) select rowid, '二号柜台' from 交易记录 where 交易时间 = "
        "'2026-12-22T09:55:00'");
    t.exec(
        "insert into 柜台记录 (交易号, 柜台) select rowid, '一号柜台' from 交易记录 where 交易时间 = "
        "'2026-12-22T09:00:00'");
    t.logon(testdb::admin);
    t.shared.counter = "一号柜台";
    // Set by hand to the login time that the lines above are built around; the desk shows it as
    // the start of the shift.
    t.shared.since = "2026-12-22T09:00:00";
}

TEST(cashup, the_shift_is_the_account_s_lines_from_its_login_to_now_undos_taken_off) {
    testdb t;
    shift(t);
    cashup::cashupdesk desk(t.ctx());
    ASSERT_TRUE(desk.load());
    // The undone sale stays in the sales and is taken off by a line of its own: 30 + 5 - 30 = 5.
    // The return and the adjustment get no line because they bring no money.
    EXPECT_EQ(desk.lines(), (std::vector<std::string>{
                                "管理员：店长", "本班：2026-12-22 09:00:00 至 2026-12-22 10:00:00", "销售：1 笔，30 元",
                                "出租：2 笔，5 元", "撤销：1 笔，-30 元", "应有现金：5 元"}));
}

struct countcase {
    const char* typed;
    bool kept;
    const char* row;      // 交班记录 afterwards
    const char* message;  // shown, or "" for none
};

// The difference is counted minus expected, so 8 against 5 gives +3 and 0 against 5 gives -5; an
// exact 5 is saved without a message. Zero is a valid count, while an empty text, a negative, a
// fraction or a word is refused and no row is written. The last, empty column of a row is the
// note.
TEST(cashup, the_cash_counted_is_recorded_with_the_expected_and_the_difference) {
    const countcase cases[] = {
        {"5", true, "店长|2026-12-22T09:00:00|2026-12-22T10:00:00|5|5|0|", ""},
        {" 8 ", true, "店长|2026-12-22T09:00:00|2026-12-22T10:00:00|5|8|3|",
         "交班记录已保存。清点现金与应有现金相差 +3 元。"},
        {"0", true, "店长|2026-12-22T09:00:00|2026-12-22T10:00:00|5|0|-5|",
         "交班记录已保存。清点现金与应有现金相差 -5 元。"},
        {"", false, "", "请输入清点的现金（不小于 0 的整数）！！！"},
        {"-1", false, "", "请输入清点的现金（不小于 0 的整数）！！！"},
        {"5.5", false, "", "请输入清点的现金（不小于 0 的整数）！！！"},
        {"九", false, "", "请输入清点的现金（不小于 0 的整数）！！！"},
    };
    for (const auto& c : cases) {
        // A new database for each case keeps the rows and the last message of one case out of the
        // next.
        testdb t;
        shift(t);
        cashup::cashupdesk desk(t.ctx());
        ASSERT_TRUE(desk.load());
        desk.counted.text = c.typed;
        desk.note.text = "";
        EXPECT_EQ(desk.qd_click(), c.kept) << c.typed;
        const auto rows = t.rows("select " + rentora::testing::cols("交班记录") + " from 交班记录");
        EXPECT_EQ(rows, c.kept ? std::vector<std::string>{c.row} : std::vector<std::string>{}) << c.typed;
        EXPECT_EQ(t.msg.last(), c.message) << c.typed;
    }
}

TEST(cashup, sums_beyond_a_whole_number_leave_the_expected_cash_unknown_not_wrapped) {
    testdb t;
    shift(t);
    // Together with the sale of 30 this passes the largest 64-bit value, so the sum cannot be
    // formed.
    line(t, "09:58:00", "销售", dbvalue(std::numeric_limits<long long>::max()));
    cashup::cashupdesk desk(t.ctx());
    ASSERT_TRUE(desk.load());
    EXPECT_EQ(desk.lines().back(), "应有现金：无法计算（金额超出范围）");
    desk.counted.text = "5";
    desk.note.text = "抽屉里有一张旧钞";
    EXPECT_TRUE(desk.qd_click());
    // The row is saved all the same, with Null for the expected cash and the difference; coalesce
    // turns them into -1 to make them visible here.
    EXPECT_EQ(t.value("select coalesce(应有现金, -1) || '/' || coalesce(差额, -1) || '/' || 备注 from 交班记录"),
              "-1/-1/抽屉里有一张旧钞");
}

TEST(cashup, the_record_is_whole_or_not_there_under_every_failing_write) {
    testdb t;
    shift(t);
    const auto r = rentora::testing::faultrun(t, [](context& ctx) {
        cashup::cashupdesk desk(ctx);
        // A run whose load already fails has nothing to record and must leave the old state.
        if (!desk.load()) return;
        desk.counted.text = "8";
        desk.qd_click();
    });
    // GoogleTest evaluates the text after << only when the check fails, that is when problems has
    // an element, so front() is not called on an empty vector.
    EXPECT_TRUE(r.problems.empty()) << r.problems.front();
    EXPECT_EQ(r.after, 1);
    EXPECT_GT(r.before, 0);
}

// The main window's logic with the cash-up answered by the test.
struct answeringopener : rentora::testing::recordingopener {
    bool answer = true;
    int cashups = 0;
    // Counting the calls tells a cash-up that was not asked for from one that was asked for and
    // cancelled.
    bool cashup() override {
        ++cashups;
        return answer;
    }
};

TEST(cashup, when_set_the_shift_change_and_the_exit_wait_for_it_and_a_cancel_keeps_the_account) {
    testdb t;
    shift(t);
    answeringopener opener;
    opener.login = [] { return true; };
    mainwindesk w(t.ctx(), opener);
    w.loaded();
    w.run(command::switchadmin);
    w.run(command::quit);
    EXPECT_EQ(opener.cashups, 0) << "off by default";
    EXPECT_EQ(opener.relogins, 1);
    EXPECT_EQ(opener.quits, 1);

    // The first half ended with a change of account and an exit, so the account is logged on again
    // before the setting is turned on.
    t.logon(testdb::admin);
    set_cashup_enabled(t.folder(), true);
    opener.answer = false;
    w.run(command::switchadmin);
    w.run(command::quit);
    // Both commands asked once, while relogins and quits still stand at the 1 they reached with
    // the setting off.
    EXPECT_EQ(opener.cashups, 2);
    EXPECT_EQ(opener.relogins, 1) << "a cancelled cash-up cancels the change of shift";
    EXPECT_EQ(opener.quits, 1) << "and the exit";
    EXPECT_EQ(t.shared.curadmin, testdb::admin);
    EXPECT_TRUE(w.leaving() == false);
    opener.answer = true;
    w.run(command::switchadmin);
    EXPECT_EQ(opener.relogins, 2);
    EXPECT_TRUE(w.leaving());
}

// The same command turns the setting on and, run again, off. It is read back through the folder as
// well as through the window, so a refusal that changed it anyway would be noticed.
TEST(cashup, only_a_senior_turns_the_setting_on_or_off) {
    testdb t;
    shift(t);
    rentora::testing::recordingopener opener;
    mainwindesk w(t.ctx(), opener);
    t.logon("小王");
    w.run(command::shiftcashup);
    EXPECT_EQ(t.msg.last(), "对不起，您没有此权限！！！");
    EXPECT_FALSE(cashup_enabled(t.folder()));
    t.logon(testdb::admin);
    w.run(command::shiftcashup);
    EXPECT_TRUE(cashup_enabled(t.folder()));
    EXPECT_TRUE(w.cashupon());
    EXPECT_EQ(t.msg.last(), "交班对账已打开：切换管理员和退出之前，先清点本班的现金。");
    w.run(command::shiftcashup);
    EXPECT_FALSE(cashup_enabled(t.folder()));
}

}  // namespace
