/*
 * Performs a sale, rental or return at the counter, takes it back through undodesk and compares
 * the database with what it should be. The counter click writes a line to 交易记录; the undo adds a
 * second line with the amount negated, puts stock and rentals back, and links the two rowids in
 * 撤销记录. shop() has to log 店长 on first, since the undo is refused to ordinary accounts. The other
 * tests cover refusals, a no to the question, a film deleted meanwhile and failing writes.
 */
#include <gtest/gtest.h>

#include "counter/counter.h"
#include "counter/undo.h"
#include "data/dblink.h"
#include "data/passwords.h"
#include "faultvfs.h"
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
    // Fixes the time that the journal line of the first action will carry; the undo test later
    // moves the clock on.
    t.clock.time = "14:03:05";
    t.logon("店长");
}

// Form and link live only for this call, so a later undo can rely on nothing but the database and
// the session in the context.
void click(context& ctx, const char* op, const char* customer) {
    counterform form;
    form.Label1.text = op;
    form.txtselect = {control{"英雄"}, control{customer}};
    form.txtinfo[0].text = "F1";
    dblink link(ctx.db);
    counterdesk(ctx, form, link).label1_click();
}

std::string stock(testdb& t) { return t.value("select 总数 from 影片资料 where 影片编号 = 'F1'"); }

// Ordering by rowid puts an action before the line that undoes it.
const char* const journal = "select 交易时间, 交易类型, 客户姓名, 金额, 管理员, 借盘时期 from 交易记录 order by rowid";

TEST(undo, reverses_each_action_with_a_line_of_its_own) {
    struct undocase {
        const char* op;
        const char* customer;
        std::vector<std::string> rentals;  // 客户日志 after the undo
        std::vector<std::string> lines;    // the journal after the undo
    };
    // Sale and rental take 30 and 5, and their undo lines carry -30 and -5; a return costs 0 both
    // ways. Only the return's line records a 借盘时期, because the return removes the rental row: the
    // date in the journal lets the undo bring back "张三|F1|2026-12-01" and not a rental dated
    // today.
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
        // Seven minutes later, so the expected lines show that the undo is stamped with its own
        // time and not with that of the action.
        t.clock.time = "14:10:00";
        t.msg.clear();
        EXPECT_TRUE(undodesk(t.ctx()).last_click()) << c.op << ": " << t.msg.last();
        EXPECT_EQ(t.msg.last().rfind("撤销成功！！！", 0), 0u) << t.msg.last();
        ASSERT_EQ(t.msg.asked.size(), 1u);
        EXPECT_NE(t.msg.asked[0].find("影片：英雄（F1）"), std::string::npos) << t.msg.asked[0];
        // Back to 5 from either side: a sale or rental had made it 4, a return 6.
        EXPECT_EQ(stock(t), "5") << c.op;
        EXPECT_EQ(t.rows("select 客户姓名, 影片编号, 借盘时期 from 客户日志 order by rowid"), c.rentals) << c.op;
        EXPECT_EQ(t.rows(journal), c.lines) << c.op;
        // Undo lines have the type of the action with 撤销 in front, so the pattern picks out one
        // rowid for each side of the pair.
        EXPECT_EQ(t.rows("select 交易号, 撤销号 from 撤销记录"),
                  std::vector<std::string>{t.value("select rowid from 交易记录 where 交易类型 not like '撤销%'") + "|" +
                                           t.value("select rowid from 交易记录 where 交易类型 like '撤销%'")});
    }
}

TEST(undo, is_refused_with_a_reason_and_changes_nothing) {
    struct refusal {
        const char* what;
        // Runs between the sale and the refused undo, and may itself click, undo or change the
        // clock.
        std::function<void(testdb&)> arrange;  // after a sale of today
        const char* message;
        bool last = true;  // 撤销上一笔; otherwise the sale's line by its rowid
    };
    // This first undo succeeds; the case then tries another one, either on the undo line or on the
    // sale by its rowid.
    const auto undoonce = [](testdb& t) { undodesk(t.ctx()).last_click(); };
    // The same situation can give two answers. After an undo the last line is the undo itself,
    // while the sale's rowid reports a line undone already. With the clock a day on, the last-line
    // button finds nothing for today, while the rowid reports a line that is not today's. The
    // demotion is made in the table only, so the rank has to be read again at the undo and not
    // taken from the login.
    const refusal cases[] = {
        {"an ordinary account", [](testdb& t) { t.logon("小王"); },
         "只有高级管理员才能撤销交易，普通管理员不能撤销！！！"},
        {"a senior demoted since logging in",
         [](testdb& t) { t.exec("update 管理员 set 级别 = '普通管理员' where 名字 = '店长'"); },
         "只有高级管理员才能撤销交易，普通管理员不能撤销！！！"},
        {"the last line, an undo itself", undoonce, "这一笔是撤销记录：撤销不能再撤销！！！"},
        {"a line undone already", undoonce, "这一笔交易已经撤销过了，不能重复撤销！！！", false},
        {"a line of yesterday", [](testdb& t) { t.clock.date = "2026-12-23"; }, "今天还没有可以撤销的交易！！！"},
        {"a line of yesterday, by its number", [](testdb& t) { t.clock.date = "2026-12-23"; },
         "只能撤销今天的交易，这一笔不是今天的！！！", false},
        {"a rental whose disc came back",
         [](testdb& t) {
             // The return removes the rental from 客户日志, and deleting its journal line afterwards
             // leaves a rental without an open disc as the last line.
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
        const long long sale = std::stoll(t.value("select rowid from 交易记录 where 交易类型 = '销售'"));
        c.arrange(t);
        // Taken after arrange, so only changes made by the refused undo itself would count as a
        // difference.
        const auto state = rentora::testing::dumpstate(t);
        t.msg.clear();
        // An arranged undo has already asked its question; without clearing, the check that
        // nothing was asked would fail.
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
    // The recorder now answers no; the question must still be put exactly once.
    t.msg.yes = false;
    EXPECT_FALSE(undodesk(t.ctx()).last_click());
    EXPECT_EQ(t.msg.asked.size(), 1u);
    EXPECT_EQ(rentora::testing::dumpstate(t), state);
}

TEST(undo, of_a_film_gone_from_the_catalogue_takes_the_line_back_and_says_so) {
    testdb t;
    shop(t);
    click(t.ctx(), "销售光盘", "李四");
    // With no film row left there is no stock to restore, yet the undo still succeeds and books
    // the -30.
    t.exec("delete from 影片资料");
    EXPECT_TRUE(undodesk(t.ctx()).last_click());
    EXPECT_NE(t.msg.last().find("此影片已不在光盘资料中"), std::string::npos) << t.msg.last();
    EXPECT_EQ(t.value("select 金额 from 交易记录 where 交易类型 = '撤销销售'"), "-30");
}

TEST(undo, every_failing_write_leaves_the_undo_whole_or_not_at_all) {
    for (const auto& [op, customer] : {std::pair{"销售光盘", "李四"}, {"出租光盘", "李四"}, {"归还光盘", "张三"}}) {
        testdb t;
        shop(t);
        click(t.ctx(), op, customer);
        // Copied before the runs, because each run works on a context of its own and needs the
        // login of 店长 to be allowed to undo.
        const session who = t.shared;
        const auto r = rentora::testing::faultrun(t, [&who](context& ctx) {
            ctx.shared = who;
            undodesk(ctx).last_click();
        });
        EXPECT_TRUE(r.problems.empty()) << op << ": " << r.problems.front();
        EXPECT_EQ(r.after, 1) << op;
        EXPECT_GT(r.before, 0) << op;
    }
}

}  // namespace
