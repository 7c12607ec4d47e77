/*
 * Runs counter actions on a testdb and checks that an action and its row in 交易记录 are written
 * together or not at all. shop() lays down films, loans, the person on duty and the time; click()
 * then sends one action through a form and a counterdesk of its own. Nothing is returned, so the
 * tests read the message and the tables afterwards. The later tests make writes fail, first by
 * taking the journal table away and then through faultrun().
 */
#include <gtest/gtest.h>

#include "counter/counter.h"
#include "faultvfs.h"
#include "fixture.h"
#include "store/dblink.h"
#include "testdb.h"

using namespace rentora;
using rentora::testing::cols;
using rentora::testing::recordingmsg;
using rentora::testing::testdb;

namespace {

// 英雄 (F1, bought at 30, rented at 5), 无价 (F2) with neither price, 空库存
// (F3) whose stock is empty; 张三 has had F1 out since 2026-12-01.
void shop(testdb& t) {
    // The last argument is the stock: F1 starts at 5, the number that failed actions must leave.
    t.addfilm("F1", "英雄", 5);
    t.addfilm("F2", "无价", 2);
    // addfilm() sets prices, so they have to be cleared after it.
    t.exec("update 影片资料 set 购买价格 = null, 出租价格 = null where 影片编号 = 'F2'");
    t.addfilm("F3", "空库存", 1);
    t.exec("update 影片资料 set 总数 = null where 影片编号 = 'F3'");
    t.exec(
        "insert into 客户日志 (客户姓名, 影片编号, 借盘时期) values ('张三', 'F1', '2026-12-01'), ('张三', 'F2', "
        "'2026-12-05')");
    // This name and time come back in the expected lines; the date 2026-12-22 is the one testdb's
    // clock already has.
    t.shared.curadmin = "小王";
    t.clock.time = "14:03:05";
}

// The text of Label1 chooses the action. The form and the link are locals, so they outlive the
// temporary desk that works with them, and no state passes from one click to the next except
// through ctx and its database.
void click(context& ctx, const char* op, const char* film, const char* customer, const char* number) {
    counterform form;
    form.Label1.text = op;
    form.txtselect = {control{film}, control{customer}};
    form.txtinfo[0].text = number;
    dblink link(ctx.db);
    counterdesk(ctx, form, link).label1_click();
}

const std::string alljournal = "select " + cols("交易记录") + " from 交易记录 order by rowid";

TEST(journal, each_done_action_writes_one_line_as_the_film_and_customer_were) {
    struct journalcase {
        const char* op;
        const char* film;
        const char* customer;
        const char* number;
        std::vector<std::string> lines;
    };
    // The columns are time, kind, number, film, customer, charge, person and loan date. Only a
    // return fills in the loan date, and it charges 0 even for a film without prices. A number
    // typed as f2 is written as F2, as the catalogue has it.
    const journalcase cases[] = {
        {"销售光盘", "英雄", "李四", "", {"2026-12-22T14:03:05|销售|F1|英雄|李四|30|小王|<null>"}},
        {"出租光盘", "英雄", "李四", "F1", {"2026-12-22T14:03:05|出租|F1|英雄|李四|5|小王|<null>"}},
        {"归还光盘", "英雄", "张三", "F1", {"2026-12-22T14:03:05|归还|F1|英雄|张三|0|小王|2026-12-01"}},
        // A film without prices is charged Null, not 0.
        {"销售光盘", "无价", "李四", "", {"2026-12-22T14:03:05|销售|F2|无价|李四|<null>|小王|<null>"}},
        {"出租光盘", "无价", "李四", "F2", {"2026-12-22T14:03:05|出租|F2|无价|李四|<null>|小王|<null>"}},
        {"归还光盘", "无价", "张三", "f2", {"2026-12-22T14:03:05|归还|F2|无价|张三|0|小王|2026-12-05"}},
        // Refused actions leave no line.
        {"销售光盘", "不存在", "李四", "", {}},
        {"销售光盘", "空库存", "李四", "F3", {}},
        {"销售光盘", "英雄", "", "F1", {}},
        {"出租光盘", "英雄", "李四", "F2", {}},
        {"出租光盘", "空库存", "李四", "F3", {}},
        {"归还光盘", "英雄", "李四", "F1", {}},
        {"归还光盘", "空库存", "张三", "F3", {}},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.op) + " " + c.film + "/" + c.customer;
        // Each case gets a fresh database, so a sale or return cannot change the stock or loans
        // that the next case starts from.
        testdb t;
        shop(t);
        click(t.ctx(), c.op, c.film, c.customer, c.number);
        EXPECT_EQ(t.rows(alljournal), c.lines) << what << ": " << t.msg.last();
        // Compares two truths: the success message must appear exactly when a line is expected, so
        // a refused action that reported success fails here too.
        EXPECT_EQ(t.msg.last() == std::string(c.op) + "成功！！！", !c.lines.empty()) << what << ": " << t.msg.last();
    }
}

TEST(journal, the_line_keeps_the_film_as_it_was_when_it_is_renamed_later) {
    testdb t;
    shop(t);
    click(t.ctx(), "出租光盘", "英雄", "李四", "F1");
    // Both name and price change, so a journal that looked them up in the catalogue when read
    // would show the new ones in the first line as well.
    t.exec("update 影片资料 set 影片名称 = '英雄（新版）', 出租价格 = 8 where 影片编号 = 'F1'");
    t.clock.time = "15:00:00";
    click(t.ctx(), "出租光盘", "英雄（新版）", "王五", "F1");
    EXPECT_EQ(t.rows("select 交易时间, 影片名称, 金额 from 交易记录 order by rowid"),
              (std::vector<std::string>{"2026-12-22T14:03:05|英雄|5", "2026-12-22T15:00:00|英雄（新版）|8"}));
}

TEST(journal, an_action_whose_line_cannot_be_written_fails_whole) {
    testdb t;
    shop(t);
    // Only the journal's table is out of reach; the stock and the loans can still be written, so
    // they stay unchanged only if the whole action is undone.
    t.exec("alter table 交易记录 rename to 旧记录");
    // The first element names std::pair, which gives the type for the bare braces after it. 张三 has
    // F1 out, so the return would succeed but for the journal.
    for (const auto& [op, number] : {std::pair{"销售光盘", ""}, {"出租光盘", "F1"}, {"归还光盘", "F1"}}) {
        t.msg.clear();
        click(t.ctx(), op, "英雄", "张三", number);
        // rfind() from position 0 tests the beginning only, as the cause of the failure may follow
        // this text.
        EXPECT_EQ(t.msg.last().rfind(std::string(op) + "失败，数据库没有任何改动。", 0), 0u) << t.msg.last();
        EXPECT_EQ(t.value("select 总数 from 影片资料 where 影片编号 = 'F1'"), "5") << op;
        EXPECT_EQ(t.count("客户日志"), 2) << op;
    }
}

TEST(journal, every_failing_write_leaves_the_action_with_its_line_or_neither) {
    testdb t;
    shop(t);
    for (const auto& [op, number] : {std::pair{"销售光盘", ""}, {"出租光盘", "F1"}, {"归还光盘", "F1"}}) {
        // The state compared takes in every table, the journal included: a run
        // that kept the stock change without its line, or the line without the
        // change, is neither the state before nor the one after.
        const auto r = rentora::testing::faultrun(
            t, [op = op, number = number](context& ctx) { click(ctx, op, "英雄", "张三", number); });
        EXPECT_TRUE(r.problems.empty()) << op << ": " << r.problems.front();
        // Of all runs just one ends with the action done, and before > 0 shows that some writes
        // really were made to fail.
        EXPECT_EQ(r.after, 1) << op;
        EXPECT_GT(r.before, 0) << op;
    }
    // And the state after is the one with the line.
    click(t.ctx(), "归还光盘", "英雄", "张三", "F1");
    // One line after all those runs also shows that they left none behind in t itself.
    EXPECT_EQ(t.count("交易记录"), 1);
}

}  // namespace

namespace {

// With the film deleted, its name comes from the rental line in the journal if there is one, here
// 英雄（旧版）, and otherwise from the form, 英雄.
TEST(journal, the_return_of_a_film_gone_from_the_catalogue_is_a_line_under_its_last_known_name) {
    for (const bool rentedsince : {true, false}) {
        testdb t;
        shop(t);
        if (rentedsince) rentora::testing::line(t, "2026-12-01T09:00:00", "出租", "F1", "英雄（旧版）", "张三", 5LL);
        t.exec("delete from 影片资料 where 影片编号 = 'F1'");
        click(t.ctx(), "归还光盘", "英雄", "张三", "f1");
        EXPECT_EQ(t.count("客户日志"), 1) << t.msg.last();
        // The kind is filtered because in the first round the journal also holds the rental line.
        EXPECT_EQ(t.rows("select " + cols("交易记录") + " from 交易记录 where 交易类型 = '归还'"),
                  std::vector<std::string>{std::string("2026-12-22T14:03:05|归还|F1|") +
                                           (rentedsince ? "英雄（旧版）" : "英雄") + "|张三|0|小王|2026-12-01"})
            << rentedsince;
    }
    // The same return once more with failing writes, this time with no rental line to take the
    // name from.
    testdb t;
    shop(t);
    t.exec("delete from 影片资料 where 影片编号 = 'F1'");
    const auto r = rentora::testing::faultrun(t, [](context& ctx) { click(ctx, "归还光盘", "英雄", "张三", "F1"); });
    EXPECT_TRUE(r.problems.empty()) << r.problems.front();
    EXPECT_EQ(r.after, 1);
    EXPECT_GT(r.before, 0);
}

}  // namespace
