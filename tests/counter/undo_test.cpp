/*
 * Checks how undodesk takes a finished counter action back, and when it refuses to. A test fills a
 * fresh testdb with shop, performs an action through counterdesk with click or sell, and then
 * calls last_click for the latest undoable line or line_click for a given rowid. An undo keeps the
 * original journal line, adds a second one with the amount negated, ties the two together in 撤销记录
 * and puts stock and rentals back. The session in testdb carries the account and the counter into
 * the undo, so the order of logging on, selling and undoing matters.
 */
#include <gtest/gtest.h>

#include "counter/counter.h"
#include "counter/undo.h"
#include "faultvfs.h"
#include "store/dblink.h"
#include "store/passwords.h"
#include "testdb.h"

using namespace rentora;
using rentora::testing::testdb;

namespace {

// 英雄 (F1, 5 discs, sold at 30, rented at 5); 张三 has had F1 out since
// 2026-12-01; 小王 is an ordinary clerk.
void shop(testdb& t) {
    t.addfilm("F1", "英雄", 5);
    t.exec("insert into 客户日志 (客户姓名, 影片编号, 借盘时期) values ('张三', 'F1', '2026-12-01')");
    t.exec("insert into 管理员 (名字, 密码, 级别, 解屏密码) values ('小王', ?, '普通管理员', ?)",
           {dbvalue(hashpw("a", t.db().cost())), dbvalue(hashpw("b", t.db().cost()))});
    // This time ends up in the journal line of the action, so the tests that undo at 14:10:00 can
    // tell the two lines apart.
    t.clock.time = "14:03:05";
    t.logon("店长");
}

// Fills in both the film's name and its number, so the action needs no lookup first; the caption
// in Label1 decides which action label1_click runs. The outcome is not checked here: a caller that
// depends on it looks at the message itself.
void click(context& ctx, const char* op, const char* customer) {
    counterform form;
    form.Label1.text = op;
    form.txtselect = {control{"英雄"}, control{customer}};
    form.txtinfo[0].text = "F1";
    dblink link(ctx.db);
    counterdesk(ctx, form, link).label1_click();
}

std::string stock(testdb& t) { return t.value("select 总数 from 影片资料 where 影片编号 = 'F1'"); }

// Ordering by rowid gives the order of writing, so an undo's line follows the line it reverses.
const char* const journal = "select 交易时间, 交易类型, 客户姓名, 金额, 管理员, 借盘时期 from 交易记录 order by rowid";

TEST(undo, reverses_each_action_with_a_line_of_its_own) {
    struct undocase {
        const char* op;
        const char* customer;
        std::vector<std::string> rentals;  // 客户日志 after the undo
        std::vector<std::string> lines;    // the journal after the undo
    };
    // The stock starts at 5 in each case. A sale or a rental takes it to 4 and the undo back to 5;
    // a return takes it to 6 and the undo back to 5. The amount changes sign, 30 to -30 and 5 to
    // -5, and stays 0 for a return.
    const undocase cases[] = {
        {"销售光盘",
         "李四",
         {"张三|F1|2026-12-01"},
         {"2026-12-22T14:03:05|销售|李四|30|店长|<null>", "2026-12-22T14:10:00|撤销销售|李四|-30|店长|<null>"}},
        {"出租光盘",
         "李四",
         {"张三|F1|2026-12-01"},
         {"2026-12-22T14:03:05|出租|李四|5|店长|<null>", "2026-12-22T14:10:00|撤销出租|李四|-5|店长|<null>"}},
        // The rental is open again, under the date it went out.
        {"归还光盘",
         "张三",
         {"张三|F1|2026-12-01"},
         {"2026-12-22T14:03:05|归还|张三|0|店长|2026-12-01", "2026-12-22T14:10:00|撤销归还|张三|0|店长|2026-12-01"}},
    };
    for (const auto& c : cases) {
        testdb t;
        shop(t);
        click(t.ctx(), c.op, c.customer);
        ASSERT_EQ(t.msg.last(), std::string(c.op) + "成功！！！");
        t.clock.time = "14:10:00";
        t.msg.clear();
        EXPECT_TRUE(undodesk(t.ctx()).last_click()) << c.op << ": " << t.msg.last();
        // rfind with position 0 can match only at the start, so this is a prefix test; the message
        // goes on to name what was undone.
        EXPECT_EQ(t.msg.last().rfind("撤销成功！！！", 0), 0u) << t.msg.last();
        ASSERT_EQ(t.msg.asked.size(), 1u);
        EXPECT_NE(t.msg.asked[0].find("影片：英雄（F1）"), std::string::npos) << t.msg.asked[0];
        EXPECT_EQ(stock(t), "5") << c.op;
        EXPECT_EQ(t.rows("select 客户姓名, 影片编号, 借盘时期 from 客户日志 order by rowid"), c.rentals) << c.op;
        EXPECT_EQ(t.rows(journal), c.lines) << c.op;
        // 交易号 holds the rowid of the original line and 撤销号 that of the undo's line. Each inner
        // query finds a single row, because the journal holds just one line of either kind here.
        EXPECT_EQ(t.rows("select 交易号, 撤销号 from 撤销记录"),
                  std::vector<std::string>{t.value("select rowid from 交易记录 where 交易类型 not like '撤销%'") + "|" +
                                           t.value("select rowid from 交易记录 where 交易类型 like '撤销%'")});
    }
}

// Each case starts from a sale, arranges one obstacle and then expects the desk to refuse before
// it asks for confirmation, with the database exactly as the arrangement left it.
TEST(undo, is_refused_with_a_reason_and_changes_nothing) {
    struct refusal {
        const char* what;
        std::function<void(testdb&)> arrange;  // after a sale of today
        const char* message;
        bool last = true;  // 撤销上一笔; otherwise the sale's line by its rowid
    };
    // Undoes the sale as part of the arrangement, so the click under test is the second one.
    const auto undoonce = [](testdb& t) { undodesk(t.ctx()).last_click(); };
    // In the demotion case the session stays logged on and only the row in 管理员 changes, so the
    // level has to be read from the database at the time of the undo.
    const refusal cases[] = {
        {"an ordinary account", [](testdb& t) { t.logon("小王"); },
         "只有高级管理员才能撤销交易，普通管理员不能撤销！！！"},
        {"a senior demoted since logging in",
         [](testdb& t) { t.exec("update 管理员 set 级别 = '普通管理员' where 名字 = '店长'"); },
         "只有高级管理员才能撤销交易，普通管理员不能撤销！！！"},
        {"the sale, the one line of today, undone already", undoonce, "今天还没有可以撤销的交易！！！"},
        {"a line undone already", undoonce, "这一笔交易已经撤销过了，不能重复撤销！！！", false},
        {"a line of yesterday", [](testdb& t) { t.clock.date = "2026-12-23"; }, "今天还没有可以撤销的交易！！！"},
        {"a line of yesterday, by its number", [](testdb& t) { t.clock.date = "2026-12-23"; },
         "只能撤销今天的交易，这一笔不是今天的！！！", false},
        {"a rental whose disc came back",
         [](testdb& t) {
             // With the return's line deleted, the rental is the last line while 客户日志 no longer
             // has it open. The sale before it could still be undone, yet the click must stop at
             // the rental and not pass on to that sale.
             click(t.ctx(), "出租光盘", "李四");
             click(t.ctx(), "归还光盘", "李四");
             t.exec("delete from 交易记录 where 交易类型 = '归还'");  // so that the rental is the last line
         },
         "这次出租的光盘已经归还，请先撤销那一笔归还！！！"},
        {"a stock that is no whole number", [](testdb& t) { t.exec("update 影片资料 set 总数 = null"); },
         "该影片的总数不是整数，无法更改库存，不能撤销！！！"},
    };
    for (const auto& c : cases) {
        testdb t;
        shop(t);
        click(t.ctx(), "销售光盘", "李四");
        // Taken before arrange, which may add lines or change the day; at this point the sale is
        // the only line in the journal.
        const long long sale = std::stoll(t.value("select rowid from 交易记录 where 交易类型 = '销售'"));
        c.arrange(t);
        // Taken after arrange, so that only what the refused click writes would show as a
        // difference.
        const auto state = rentora::testing::dumpstate(t);
        t.msg.clear();
        // undoonce has already been asked its own question, which must not count against the
        // refused click.
        t.msg.asked.clear();
        const bool done = c.last ? undodesk(t.ctx()).last_click() : undodesk(t.ctx()).line_click(sale);
        EXPECT_FALSE(done) << c.what;
        EXPECT_EQ(t.msg.last(), c.message) << c.what;
        EXPECT_TRUE(t.msg.asked.empty()) << c.what << ": asked before refusing";
        EXPECT_EQ(rentora::testing::dumpstate(t), state) << c.what;
    }
}

TEST(undo, a_no_to_the_question_changes_nothing) {
    testdb t;
    shop(t);
    click(t.ctx(), "销售光盘", "李四");
    const auto state = rentora::testing::dumpstate(t);
    t.msg.yes = false;
    EXPECT_FALSE(undodesk(t.ctx()).last_click());
    EXPECT_EQ(t.msg.asked.size(), 1u);
    EXPECT_EQ(rentora::testing::dumpstate(t), state);
}

// With the film deleted there is no stock to put back, but the money still has to be reversed: the
// undo succeeds, writes its -30 line and mentions the missing film.
TEST(undo, of_a_film_gone_from_the_catalogue_takes_the_line_back_and_says_so) {
    testdb t;
    shop(t);
    click(t.ctx(), "销售光盘", "李四");
    t.exec("delete from 影片资料");
    EXPECT_TRUE(undodesk(t.ctx()).last_click());
    EXPECT_NE(t.msg.last().find("此影片已不在光盘资料中"), std::string::npos) << t.msg.last();
    EXPECT_EQ(t.value("select 金额 from 交易记录 where 交易类型 = '撤销销售'"), "-30");
}

TEST(undo, every_failing_write_leaves_the_undo_whole_or_not_at_all) {
    // The return is made by 张三, who has F1 out from shop; 李四 has nothing to bring back.
    for (const auto& [op, customer] : {std::pair{"销售光盘", "李四"}, {"出租光盘", "李四"}, {"归还光盘", "张三"}}) {
        testdb t;
        shop(t);
        click(t.ctx(), op, customer);
        const session who = t.shared;
        const auto r = rentora::testing::faultrun(t, [&who](context& ctx) {
            // The undo runs on the context passed in, so the logged-on session is copied into it;
            // the desk refuses an account that is not senior.
            ctx.shared = who;
            undodesk(ctx).last_click();
        });
        // The streamed text is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(r.problems.empty()) << op << ": " << r.problems.front();
        EXPECT_EQ(r.after, 1) << op;
        EXPECT_GT(r.before, 0) << op;
    }
}

}  // namespace

namespace {

// A sale of `film` (its name and number) on the counter `counter`, at `time`.
void sell(testdb& t, const char* name, const char* number, const char* counter, const char* time) {
    t.clock.time = time;
    // Both the clock and the counter stay set after the sale, so a test that undoes at another
    // counter or time sets them again.
    t.shared.counter = counter;
    counterform form;
    form.Label1.text = "销售光盘";
    form.txtselect = {control{name}, control{"李四"}};
    form.txtinfo[0].text = number;
    dblink link(t.db());
    counterdesk(t.ctx(), form, link).label1_click();
    // A failed ASSERT leaves only this helper, and the calling test goes on.
    ASSERT_EQ(t.msg.last(), "销售光盘成功！！！");
}

TEST(undo, follows_the_film_sold_not_its_number_or_its_name) {
    struct filmcase {
        const char* what;
        const char* change;  // after a sale of 英雄 (F1)
        const char* message;
        const char* stocks;  // every film's 影片编号 and 总数 afterwards
    };
    // The sale took 英雄 from 5 to 4. An undo needs number and name to still match, so a renumbered
    // film stays at 4 and a newcomer with the old number or name keeps its 7; only the unchanged
    // film returns to 5.
    const char* const notthefilm = "这一笔的影片已经改了编号或名称，无法确定是哪一部影片，不能撤销！！！";
    const filmcase cases[] = {
        {"the film renumbered, its number given to a new film",
         "update 影片资料 set 影片编号 = 'F9' where 影片编号 = 'F1'; insert into 影片资料 (影片编号, 影片名称, 总数) "
         "values ('F1', '新片', 7)",
         notthefilm, "F1 7 F9 4 "},
        {"the film renumbered", "update 影片资料 set 影片编号 = 'F9' where 影片编号 = 'F1'", notthefilm, "F9 4 "},
        {"the film renamed", "update 影片资料 set 影片名称 = '英雄2' where 影片编号 = 'F1'", notthefilm, "F1 4 "},
        {"the film deleted, another of its name added",
         "delete from 影片资料; insert into 影片资料 (影片编号, 影片名称, 总数) values ('F4', '英雄', 7)", notthefilm,
         "F4 7 "},
        {"nothing changed", "update 影片资料 set 导演 = '导演乙'", "撤销成功！！！\n已撤销：销售 英雄（F1）", "F1 5 "},
    };
    for (const auto& c : cases) {
        testdb t;
        shop(t);
        sell(t, "英雄", "F1", "", "14:03:05");
        std::string statements = c.change;
        // Runs each statement that ends in "; " and cuts it off; what remains after the loop is
        // the last statement, run below. A change must therefore not hold "; " inside a text
        // value.
        for (std::size_t at; (at = statements.find("; ")) != std::string::npos; statements.erase(0, at + 2))
            t.exec(statements.substr(0, at));
        t.exec(statements);
        t.msg.clear();
        undodesk(t.ctx()).last_click();
        EXPECT_EQ(t.msg.last(), c.message) << c.what;
        std::string stocks;
        for (auto r : t.rows("select 影片编号, 总数 from 影片资料 order by 影片编号"))
            stocks += r.replace(r.find('|'), 1, " ") + " ";
        EXPECT_EQ(stocks, c.stocks) << c.what;
    }
}

TEST(undo, each_click_of_undo_last_goes_one_action_of_this_counter_further_back) {
    testdb t;
    shop(t);
    t.addfilm("F2", "无间道", 5);
    t.addfilm("F3", "大话西游", 5);
    // Two counters on one set of data: A sells 英雄, B 无间道, A 大话西游 and B nothing more.
    sell(t, "英雄", "F1", "前台A", "14:00:00");
    sell(t, "无间道", "F2", "前台B", "14:01:00");
    sell(t, "大话西游", "F3", "前台A", "14:02:00");
    t.shared.counter = "前台A";
    t.clock.time = "14:10:00";
    // Lists the films whose actions were undone, in the order of the undos, since a later undo
    // line has a higher rowid.
    const auto undone = [&] {
        return t.rows("select j.影片编号 from 撤销记录 u join 交易记录 j on j.rowid = u.交易号 order by u.撤销号");
    };
    std::vector<std::string> expected;
    // The first click takes F3, the latest sale of A. The second must pass over the undo line just
    // written and B's sale of 14:01 to reach F1.
    for (const char* number : {"F3", "F1"}) {
        t.msg.clear();
        t.msg.asked.clear();
        EXPECT_TRUE(undodesk(t.ctx()).last_click()) << number << ": " << t.msg.last();
        ASSERT_EQ(t.msg.asked.size(), 1u);
        EXPECT_NE(t.msg.asked[0].find(std::string("（") + number + "）"), std::string::npos) << t.msg.asked[0];
        expected.push_back(number);
        EXPECT_EQ(undone(), expected);
    }
    // B's sale is B's to undo with 撤销上一笔, and no undo of A's is offered again.
    t.msg.clear();
    t.msg.asked.clear();
    EXPECT_FALSE(undodesk(t.ctx()).last_click());
    EXPECT_EQ(t.msg.last(), "今天还没有可以撤销的交易！！！");
    EXPECT_TRUE(t.msg.asked.empty());
    // Still 4, one below the 5 it started with: B's sale was left alone.
    EXPECT_EQ(t.value("select 总数 from 影片资料 where 影片编号 = 'F2'"), "4");
    // Each undo line is its own counter's; B's own click finds B's sale.
    EXPECT_EQ(
        t.rows("select c.柜台 from 柜台记录 c join 交易记录 j on j.rowid = c.交易号 where j.交易类型 like '撤销%'"),
        (std::vector<std::string>{"前台A", "前台A"}));
    t.shared.counter = "前台B";
    EXPECT_TRUE(undodesk(t.ctx()).last_click()) << t.msg.last();
    EXPECT_EQ(undone(), (std::vector<std::string>{"F3", "F1", "F2"}));
}

TEST(undo, a_line_no_counter_claims_is_any_counters_and_an_undo_line_is_refused_by_its_number) {
    testdb t;
    shop(t);
    sell(t, "英雄", "F1", "前台A", "14:00:00");
    // A line of a release that did not name its counter.
    t.exec("delete from 柜台记录");
    // The undo is made from another counter than the sale, which works here only because no row in
    // 柜台记录 ties the line to 前台A.
    t.shared.counter = "前台B";
    t.clock.time = "14:10:00";
    EXPECT_TRUE(undodesk(t.ctx()).last_click()) << t.msg.last();
    const long long undoline = std::stoll(t.value("select 撤销号 from 撤销记录"));
    t.msg.clear();
    EXPECT_FALSE(undodesk(t.ctx()).line_click(undoline));
    EXPECT_EQ(t.msg.last(), "这一笔是撤销记录：撤销不能再撤销！！！");
}

TEST(undo, of_a_rental_closes_that_rental_not_an_older_one_of_the_same_member_and_film) {
    testdb t;
    shop(t);  // 张三 has had F1 out since 2026-12-01
    // 张三 now has F1 out twice, since 2026-12-01 and since today, and the stock is 4.
    click(t.ctx(), "出租光盘", "张三");
    ASSERT_EQ(t.msg.last(), "出租光盘成功！！！");
    // The older rental written again after it, as the undo of its return writes it.
    t.exec("delete from 客户日志 where 借盘时期 = '2026-12-01'");
    // The older rental is now the row written last, so an undo that closed the newest row would
    // close the wrong one; the date has to decide.
    t.exec("insert into 客户日志 (客户姓名, 影片编号, 借盘时期) values ('张三', 'F1', '2026-12-01')");
    EXPECT_TRUE(undodesk(t.ctx()).last_click()) << t.msg.last();
    EXPECT_EQ(t.rows("select 客户姓名, 影片编号, 借盘时期 from 客户日志"),
              std::vector<std::string>{"张三|F1|2026-12-01"});
    EXPECT_EQ(stock(t), "5");
}

}  // namespace
