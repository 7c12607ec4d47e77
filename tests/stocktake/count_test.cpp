/*
 * Drives the stocktake screen's logic against a throwaway database by setting its fields and
 * calling its click handlers, then compares the status line, the listed rows, the messages and the
 * tables. Tests on the fixture begin with the same four films and the senior logged in; the clock
 * moves only when a test sets it. A listed row reads film number, name, stock expected, discs
 * counted, difference, discs out, and what the counter moved since the start. The last test
 * repeats single changes with a write failing at each point, to show that a count is changed
 * entirely or not at all.
 */
#include <gtest/gtest.h>

#include "counter/counter.h"
#include "faultvfs.h"
#include "stocktake/count.h"
#include "stocktake/stocktakedesk.h"
#include "store/dblink.h"
#include "store/passwords.h"
#include "testdb.h"

using namespace rentora;
using rentora::testing::recordingmsg;
using rentora::testing::testdb;

namespace {

// 英雄 (F1) with 5 discs, 无间道 (F2) with 2, 活着 (F3) with none on the shelf
// and one out with 张三, 旧片 (F4) with none at all; a clerk 小王.
void shop(testdb& t) {
    t.addfilm("F1", "英雄", 5);
    t.addfilm("F2", "无间道", 2);
    t.addfilm("F3", "活着", 0);
    t.addfilm("F4", "旧片", 0);
    // The rental goes straight into its table and leaves the stock alone, so F3 begins with 0
    // expected and 1 out.
    t.exec("insert into 客户日志 (客户姓名, 影片编号, 借盘时期) values ('张三', 'F3', '2026-12-01')");
    t.exec("insert into 管理员 (名字, 密码, 级别, 解屏密码) values ('小王', ?, '普通管理员', ?)",
           {dbvalue(hashpw("a", t.db().cost())), dbvalue(hashpw("b", t.db().cost()))});
}

// Does one sale, rental or return through the counter's own desk, so stock and journal change by
// the program's path. The caption in Label1 tells the desk which of the three to do; a new form
// each time keeps calls apart.
void counter(context& ctx, const char* op, const char* film, const char* number, const char* customer) {
    counterform form;
    form.Label1.text = op;
    form.txtselect = {control{film}, control{customer}};
    form.txtinfo[0].text = number;
    dblink link(ctx.db);
    counterdesk desk(ctx, form, link);
    desk.label1_click();
}

struct count : ::testing::Test {
    testdb t;
    // Declared after t because it is built from t's context. It exists before SetUp adds the films
    // and logs in, so it meets both through that context.
    stocktakedesk desk{t.ctx()};

    void SetUp() override {
        shop(t);
        t.logon(testdb::admin);
    }
    // Enters a code as the scanner does. An accepted code leaves the field empty, a refused one
    // leaves it filled.
    void scan(const std::string& code) {
        desk.code.text = code;
        desk.code_enter();
    }
    // The rows of the screen, cells joined by "|".
    std::vector<std::string> shown() const {
        std::vector<std::string> out;
        for (const auto& r : desk.rows()) {
            std::string line;
            // The bar is left out only while the line is still empty, which works because the
            // first cell is the film number. An empty last cell shows as a trailing bar, as in
            // "F1|英雄|5|2|-3|0|".
            for (const auto& c : r) line += (line.empty() ? "" : "|") + c;
            out.push_back(line);
        }
        return out;
    }
    std::string stock(const char* number) {
        return t.value("select 总数 from 影片资料 where 影片编号 = ?", {dbvalue(std::string(number))});
    }
};

TEST_F(count, scans_count_discs_list_unknown_codes_apart_and_take_back_a_wrong_one) {
    desk.start_click();
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(t.msg.shown.empty()) << t.msg.texts().front();
    EXPECT_EQ(desk.status.text, "盘点开始于 2026-12-22 10:00:00（店长），已清点 0 张");
    // Case and surrounding blanks don't matter: this makes three scans of F1, one of F2 and two of
    // the unknown X9, six in all.
    for (const char* code : {"F1", "f1", " F1 ", "F2", "X9", "X9"}) scan(code);
    EXPECT_TRUE(desk.code.text.empty()) << "the field empties for the next disc";
    EXPECT_EQ(desk.status.text, "没有影片的编号是 X9，已另外列出");
    // With the field empty, the take-back falls to X9 and brings its two scans down to one.
    desk.minus_click();  // the last code scanned
    desk.code.text = "F1";
    desk.minus_click();
    EXPECT_EQ(desk.status.text, "F1：已减去一张");
    EXPECT_TRUE(t.msg.shown.empty()) << t.msg.last();
    // Films expected (stock above 0) or with discs out are listed whether scanned or not.
    EXPECT_EQ(shown(), (std::vector<std::string>{"F1|英雄|5|2|-3|0|", "F2|无间道|2|1|-1|0|", "F3|活着|0|0|0|1|"}));
    EXPECT_EQ(desk.unknownrows(), std::vector<std::string>{"X9（1 张）"});
    // Six scans less two taken back: F1 twice, F2 once, X9 once. Unknown codes count as scans too.
    EXPECT_EQ(desk.count().scans, 4);
    // A code with no scan left is told, and nothing is taken.
    desk.code.text = "F4";
    desk.minus_click();
    EXPECT_EQ(t.msg.last(), "编号 F4 没有清点过的光盘！！！");
    // The table holds one row per scan, so a refused take-back must leave four.
    EXPECT_EQ(t.count("盘点清点"), 4);
    // What each scan changed in place is what a fresh reading finds.
    stocktakedesk fresh(t.ctx());
    fresh.load();
    EXPECT_EQ(fresh.rows(), desk.rows());
    EXPECT_EQ(fresh.unknownrows(), desk.unknownrows());
    EXPECT_EQ(fresh.count().scans, desk.count().scans);
    // A film the list did not hold (no disc expected, none out) brings the whole list again.
    scan("F4");
    EXPECT_TRUE(desk.relisted());
    EXPECT_EQ(shown().back(), "F4|旧片|0|1|+1|0|");
}

TEST_F(count, a_scan_before_the_count_began_is_refused_and_writes_nothing) {
    scan("F1");
    EXPECT_EQ(t.msg.last(), "请先点击“开始盘点”！！！");
    EXPECT_EQ(t.count("盘点清点"), 0);
    EXPECT_EQ(desk.code.text, "F1");
}

TEST_F(count, sales_rentals_and_returns_go_on_and_the_list_says_how_each_changed_what_is_expected) {
    desk.start_click();
    scan("F1");
    // Moves past the count's start at 10:00:00, so that the counter's entries fall after it.
    t.clock.time = "11:00:00";
    counter(t.ctx(), "销售光盘", "英雄", "F1", "李四");
    counter(t.ctx(), "出租光盘", "英雄", "F1", "李四");
    counter(t.ctx(), "归还光盘", "活着", "F3", "张三");
    // The next scan of a film reads its row again, what the counter did included.
    scan("F1");
    // Only the scanned film's row, at index 0, was read again; the rest of the list stayed in
    // place.
    EXPECT_FALSE(desk.relisted());
    EXPECT_EQ(desk.changedrow(), 0);
    // The stock of 5 less one sold and one rented leaves 3 expected; 2 counted makes -1, and the
    // rented disc shows as 1 out.
    EXPECT_EQ(shown()[0], "F1|英雄|3|2|-1|1|销售 -1，出租 -1");
    desk.code.text = "F1";
    desk.minus_click();
    // F3 was not scanned, so the list is read whole before its return is checked: expected goes
    // from 0 to 1 and discs out from 1 to 0.
    desk.load();
    EXPECT_EQ(shown(), (std::vector<std::string>{"F1|英雄|3|1|-2|1|销售 -1，出租 -1", "F2|无间道|2|0|-2|0|",
                                                 "F3|活着|1|0|-1|0|归还 +1"}));
}

TEST_F(count, a_count_left_by_a_killed_program_resumes_with_every_scan) {
    {
        stocktakedesk first(t.ctx());
        first.start_click();
        first.code.text = "F2";
        first.code_enter();
        first.code.text = "F2";
        first.code_enter();
    }  // gone without a word, as a program killed
    // The next day, yet the resumed status must still give the first start's date and the two
    // scans, which come from the tables and not from the lost desk.
    t.clock.date = "2026-12-23";
    stocktakedesk again(t.ctx());
    again.start_click();
    EXPECT_EQ(again.status.text, "继续未完成的盘点：盘点开始于 2026-12-22 10:00:00（店长），已清点 2 张");
    EXPECT_EQ(again.count().films[1].counted, 2);
    EXPECT_EQ(t.count("盘点"), 1);
}

TEST_F(count, the_adjustment_sets_what_was_counted_with_a_journal_line_per_film_and_closes_the_count) {
    desk.start_click();
    // F1 is counted 6 against 5 and F4 1 against 0, which makes the two changed films. F2 and F3
    // stay uncounted, and X9 has no film to adjust.
    for (const char* code : {"F1", "F1", "F1", "F1", "F1", "F1", "F4", "X9"}) scan(code);
    t.clock.time = "12:00:00";
    desk.adjust_click();
    ASSERT_EQ(t.msg.asked.size(), 1u);
    EXPECT_EQ(t.msg.asked[0], "按盘点结果调整库存：已清点的影片的总数改为清点的数目，未清点的影片不变。确定吗？");
    EXPECT_EQ(t.msg.last(), "库存已按盘点结果调整，共改动 2 部影片。");
    EXPECT_EQ(stock("F1"), "6");
    EXPECT_EQ(stock("F2"), "2") << "a film not counted stays";
    EXPECT_EQ(stock("F4"), "1");
    EXPECT_EQ(
        t.rows("select 交易时间, 交易类型, 影片编号, 影片名称, 客户姓名, 金额, 管理员 from 交易记录 order by rowid"),
        (std::vector<std::string>{
            "2026-12-22T12:00:00|盘点调整|F1|英雄|差异 +1（应有 5，清点 6）|<null>|店长",
            "2026-12-22T12:00:00|盘点调整|F4|旧片|差异 +1（应有 0，清点 1）|<null>|店长",
        }));
    EXPECT_EQ(t.count("盘点"), 0);
    EXPECT_EQ(t.count("盘点清点"), 0);
}

TEST_F(count, uncounted_films_as_none_empties_them_too) {
    desk.start_click();
    scan("F1");
    desk.uncountedzero = true;
    desk.adjust_click();
    EXPECT_EQ(stock("F1"), "1");
    EXPECT_EQ(stock("F2"), "0");
    EXPECT_EQ(stock("F3"), "0");
    // F3 was already at 0, so it has no difference and gets no journal line.
    EXPECT_EQ(t.rows("select 影片编号, 客户姓名 from 交易记录 order by rowid"),
              (std::vector<std::string>{"F1|差异 -4（应有 5，清点 1）", "F2|差异 -2（应有 2，清点 0）"}));
}

TEST_F(count, a_clerk_or_a_no_keeps_everything_and_giving_up_drops_the_count) {
    desk.start_click();
    scan("F1");
    const auto before = rentora::testing::dumpstate(t);
    t.logon("小王");
    desk.adjust_click();
    EXPECT_EQ(t.msg.last(), "对不起，您没有此权限！！！");
    EXPECT_TRUE(t.msg.asked.empty()) << "a clerk is not even asked";
    t.logon(testdb::admin);
    // A prepared answer is used before the default yes, so this one question is declined.
    t.msg.answers = {false};
    desk.adjust_click();
    EXPECT_EQ(rentora::testing::dumpstate(t), before);
    // A clerk demoted between the question and the change: refused in the transaction.
    t.logon("小王");
    // Called without the screen, whose own check would refuse first, so the refusal comes from
    // adjust itself.
    EXPECT_EQ(stocktake::adjust(t.ctx(), false).refusal, "对不起，您没有此权限！！！");
    EXPECT_EQ(rentora::testing::dumpstate(t), before);
    t.msg.answers = {true};
    // The clerk is still logged in here: giving up a count doesn't need the senior's level, only a
    // yes.
    desk.abandon_click();
    EXPECT_EQ(t.msg.asked.back(), "放弃盘点将删去已清点的 1 张光盘，确定吗？");
    EXPECT_EQ(t.count("盘点"), 0);
    EXPECT_EQ(t.count("盘点清点"), 0);
    EXPECT_EQ(stock("F1"), "5");
    EXPECT_EQ(desk.status.text, "没有进行中的盘点");
}

TEST_F(count, a_stock_that_cannot_overflow_the_difference) {
    // The smallest 64-bit number is written as a subtraction because its digits without the sign
    // don't fit a long long.
    t.exec("update 影片资料 set 总数 = ? where 影片编号 = 'F2'", {dbvalue(-9223372036854775807LL - 1)});
    desk.start_click();
    scan("F2");
    // One counted less this stock would be 9223372036854775809, two above the largest 64-bit
    // value, so the difference reads 不详 instead of wrapping.
    EXPECT_EQ(shown()[1], "F2|无间道|-9223372036854775808|1|不详|0|");
}

// Every write of the count, under a write that fails at each point in turn.
TEST(faults, each_write_of_a_count_is_whole_or_not_there) {
    testdb t;
    shop(t);
    t.logon(testdb::admin);
    stocktakedesk begin(t.ctx());
    begin.start_click();
    begin.code.text = "F1";
    begin.code_enter();
    // Each action gets a new desk on a copy of the shop where the count is open with one scan of
    // F1, so takeback, abandon and adjust have something to work on.
    const std::pair<const char*, std::function<void(stocktakedesk&)>> writes[] = {
        {"scan", [](stocktakedesk& d) { d.code.text = "F2", d.code_enter(); }},
        {"unknown", [](stocktakedesk& d) { d.code.text = "X9", d.code_enter(); }},
        {"takeback", [](stocktakedesk& d) { d.code.text = "F1", d.minus_click(); }},
        {"abandon", [](stocktakedesk& d) { d.abandon_click(); }},
        {"adjust", [](stocktakedesk& d) { d.uncountedzero = true, d.adjust_click(); }},
    };
    for (const auto& [what, act] : writes) {
        const auto r = rentora::testing::faultrun(t, [&act](context& ctx) {
            stocktakedesk d(ctx);
            act(d);
        });
        EXPECT_TRUE(r.problems.empty()) << what << ": " << r.problems.front();
        // Exactly one run may reach the finished state, the one where no write failed; every run
        // with a failed write must have left the old state.
        EXPECT_EQ(r.after, 1) << what;
        EXPECT_GT(r.before, 0) << what;
    }
    // Starting needs a shop without an open count, since in the first one it would resume instead
    // of writing a new one.
    testdb fresh;
    shop(fresh);
    fresh.logon(testdb::admin);
    const auto r = rentora::testing::faultrun(fresh, [](context& ctx) { stocktake::start(ctx); });
    EXPECT_TRUE(r.problems.empty()) << r.problems.front();
    EXPECT_EQ(r.after, 1);
}

}  // namespace
