/*
 * Checks what selling, renting and returning a disc do to the stock in 影片资料 and to the open
 * rentals in 客户日志. The caption of Label1 picks the action, the form supplies film name, customer
 * and film number, and label1_click() runs it and shows a message. Tables of cases cover accepted
 * and refused input, the desk fixture makes several clicks in a row, and the fault runs let writes
 * fail to see that an action is kept whole or not at all.
 */
#include <gtest/gtest.h>

#include "counter/counter.h"
#include "faultvfs.h"
#include "store/dblink.h"
#include "testdb.h"

using namespace rentora;
using rentora::testing::cols;
using rentora::testing::recordingmsg;
using rentora::testing::testdb;

namespace {

// 英雄 (F1) with 5 discs, 无间道 (F2) with none, 空库存 (F3) whose stock was
// left empty, Matrix (F4); 张三 has rented F1 and F3.
void shop(testdb& t) {
    t.addfilm("F1", "英雄", 5);
    t.addfilm("F2", "无间道", 0);
    t.addfilm("F3", "空库存", 1);
    // addfilm takes a number for the stock, so the empty value is put in afterwards.
    t.exec("update 影片资料 set 总数 = null where 影片编号 = 'F3'");
    t.addfilm("F4", "Matrix", 3);
    t.exec(
        "insert into 客户日志 (客户姓名, 影片编号, 借盘时期) values ('张三', 'F1', '2026-12-01'), ('张三', 'F3', "
        "'2026-12-02')");
}

// A row of 客户日志 in the form t.rows() gives it: customer, film number and date, joined by bars.
const std::string r1 = "张三|F1|2026-12-01";
const std::string r3 = "张三|F3|2026-12-02";

// One click and the state it must leave. checked can differ from number: the sale of 无间道 with F1
// in the field is checked on F2.
struct opcase {
    const char* op;  // the caption of Label1
    const char* film;
    const char* customer;
    const char* number;            // txtinfo(0)
    const char* checked;           // the film whose stock is checked
    const char* stock;             // its stock afterwards
    std::vector<std::string> log;  // 客户日志 afterwards
    const char* message;
    icon kind = icon::information;
};

const char* const badstock = "该影片的总数不是整数，无法更改库存！！！";
const char* const required = "请输入影片名称和会员名称！！！";

TEST(operations, each_case_changes_stock_and_log_as_expected_and_shows_one_message) {
    // A sale goes by the film name alone, and the stock may fall below zero, as with 无间道 from 0 to
    // -1. For a film in the catalogue, a rental or return here needs a number that agrees with the
    // name, apart from case, and a rental logs it as typed, hence f2. A null stock refuses the
    // action and leaves the log as it was.
    const opcase cases[] = {
        {"销售光盘", "英雄", "张三", "", "F1", "4", {r1, r3}, "销售光盘成功！！！"},
        {"销售光盘", "无间道", "张三", "F1", "F2", "-1", {r1, r3}, "销售光盘成功！！！"},
        {"销售光盘", "matrix", "王五", "", "F4", "2", {r1, r3}, "销售光盘成功！！！"},
        {"销售光盘", "不存在", "张三", "F1", "F1", "5", {r1, r3}, "没有此影片！！！"},
        {"销售光盘", "空库存", "张三", "F3", "F3", "<null>", {r1, r3}, badstock},
        {"销售光盘", "英雄", "", "F1", "F1", "5", {r1, r3}, required, icon::question},
        {"出租光盘", "英雄", "李四", "F1", "F1", "4", {r1, r3, "李四|F1|2026-12-22"}, "出租光盘成功！！！"},
        {"出租光盘", "无间道", "王五", "f2", "F2", "-1", {r1, r3, "王五|f2|2026-12-22"}, "出租光盘成功！！！"},
        {"出租光盘", "英雄", "李四", "F2", "F1", "5", {r1, r3}, "请先查询影片！！！"},
        {"出租光盘", "英雄", "李四", "", "F1", "5", {r1, r3}, "请先查询影片！！！"},
        {"出租光盘", "不存在", "李四", "F1", "F1", "5", {r1, r3}, "没有此影片！！！"},
        {"出租光盘", "", "李四", "F1", "F1", "5", {r1, r3}, required, icon::question},
        {"归还光盘", "英雄", "张三", "F1", "F1", "6", {r3}, "归还光盘成功！！！"},
        {"归还光盘", "英雄", "张三", "f1", "F1", "6", {r3}, "归还光盘成功！！！"},
        {"归还光盘", "英雄", "张三", "F2", "F1", "5", {r1, r3}, "请先查询影片！！！"},
        {"归还光盘", "英雄", "李四", "F1", "F1", "5", {r1, r3}, "此用户没租盘或已还盘！！！"},
        {"归还光盘", "无间道", "张三", "F2", "F2", "0", {r1, r3}, "此用户没租盘或已还盘！！！"},
        {"归还光盘", "不存在", "张三", "F1", "F1", "5", {r1, r3}, "没有此影片！！！"},
        {"归还光盘", "空库存", "张三", "F3", "F3", "<null>", {r1, r3}, badstock},
        {"归还光盘", "英雄", "", "F1", "F1", "5", {r1, r3}, required, icon::question},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.op) + " " + c.film + "/" + c.customer + "/" + c.number;
        // A new shop for each case, so that the changes of one do not add to those of the next.
        testdb t;
        shop(t);
        counterform form;
        dblink link(t.db());
        counterdesk desk(t.ctx(), form, link);
        // The operation goes by the caption even when curop says otherwise.
        t.shared.curop = "光盘查询";
        form.Label1.text = c.op;
        form.txtselect = {control{c.film}, control{c.customer}};
        form.txtinfo[0].text = c.number;
        // The same name is put here in every case, also where another film is sold: the action
        // must go by txtselect(0) and leave this text alone.
        form.txtinfo[1].text = "英雄";
        desk.label1_click();
        EXPECT_EQ(t.value("select 总数 from 影片资料 where 影片编号 = ?", {dbvalue(std::string(c.checked))}), c.stock)
            << what;
        EXPECT_EQ(t.rows("select " + cols("客户日志") + " from 客户日志"), c.log) << what;
        ASSERT_EQ(t.msg.shown.size(), 1u) << what;
        EXPECT_EQ(t.msg.shown[0], std::make_pair(std::string(c.message), c.kind)) << what;
        // The screen keeps its texts, and no connection stays open.
        EXPECT_EQ(form.txtselect[0].text, c.film) << what;
        EXPECT_EQ(form.txtselect[1].text, c.customer) << what;
        EXPECT_EQ(form.txtinfo[0].text, c.number) << what;
        EXPECT_EQ(form.txtinfo[1].text, "英雄") << what;
        EXPECT_FALSE(link.isopen()) << what;
    }
}

struct desk : ::testing::Test {
    testdb t;
    counterform form;
    dblink link{t.db()};
    // Declared after t, form and link, because members are built in that order and the counter is
    // given all three.
    counterdesk counter{t.ctx(), form, link};

    void SetUp() override { shop(t); }
    void click(const char* op, const char* film, const char* customer, const char* number) {
        form.Label1.text = op;
        form.txtselect = {control{film}, control{customer}};
        form.txtinfo[0].text = number;
        counter.label1_click();
    }
    std::string stock(const char* number) {
        return t.value("select 总数 from 影片资料 where 影片编号 = ?", {dbvalue(std::string(number))});
    }
};

TEST_F(desk, two_rentals_make_two_rows_and_one_return_removes_one) {
    click("出租光盘", "英雄", "李四", "F1");
    click("出租光盘", "英雄", "李四", "F1");
    EXPECT_EQ(t.value("select count(*) from 客户日志 where 客户姓名 = '李四'"), "2");
    EXPECT_EQ(stock("F1"), "3");
    // The two rentals are alike in customer, number and date, so a delete by these values alone
    // would remove both, and exactly one may go.
    click("归还光盘", "英雄", "李四", "F1");
    EXPECT_EQ(t.rows("select " + cols("客户日志") + " from 客户日志 where 客户姓名 = '李四'"),
              std::vector<std::string>{"李四|F1|2026-12-22"});
    EXPECT_EQ(stock("F1"), "4");
    click("销售光盘", "英雄", "李四", "F1");
    click("销售光盘", "英雄", "李四", "F1");
    // From 5 discs two rentals leave 3, the return makes 4, and two sales leave 2.
    EXPECT_EQ(stock("F1"), "2");
    EXPECT_EQ(t.msg.texts(), (std::vector<std::string>{"出租光盘成功！！！", "出租光盘成功！！！", "归还光盘成功！！！",
                                                       "销售光盘成功！！！", "销售光盘成功！！！"}));
}

TEST_F(desk, a_store_failure_midway_undoes_the_steps_before_it_and_the_desk_stays_usable) {
    // Without its log table the rental fails after it has changed the stock, and
    // the return at its search for the rental.
    t.exec("alter table 客户日志 rename to 旧日志");
    for (const char* op : {"出租光盘", "归还光盘"}) {
        t.msg.clear();
        click(op, "英雄", "张三", "F1");
        EXPECT_EQ(stock("F1"), "5") << op;
        ASSERT_EQ(t.msg.shown.size(), 1u) << op;
        // rfind with position 0 can match only at the start, so this fixes the beginning of the
        // message and leaves the rest open.
        EXPECT_EQ(t.msg.shown[0].first.rfind(std::string(op) + "失败，数据库没有任何改动。", 0), 0u)
            << t.msg.shown[0].first;
        EXPECT_FALSE(link.isopen());
    }
    t.exec("alter table 旧日志 rename to 客户日志");
    click("归还光盘", "英雄", "张三", "F1");
    EXPECT_EQ(t.msg.last(), "归还光盘成功！！！");
    // The failed clicks left nothing behind: 张三's rental was still there to be closed, and its
    // return adds one to the 5 discs.
    EXPECT_EQ(stock("F1"), "6");
}

const char* const filmgone = "归还光盘成功！！！\n此影片已不在光盘资料中，影片总数无法更改。";

TEST_F(desk, the_return_of_a_film_gone_from_the_catalogue_closes_the_rental_and_leaves_every_stock) {
    struct c {
        const char* film;
        const char* customer;
        const char* number;
        std::vector<std::string> log;  // 张三's rentals afterwards
        const char* message;
    };
    const std::string r9 = "张三|F9|2026-12-03";
    // The number field leads: with F9 or f9, which no film has any more, the rental under that
    // number is closed even if the name typed now belongs to F1. With the field empty the old
    // rental is not reached, and the message depends on whether the name is in the catalogue.
    const c cases[] = {
        {"旧片", "张三", "F9", {r1, r3}, filmgone},
        {"英雄", "张三", "f9", {r1, r3}, filmgone},  // a new film took the old one's name
        {"旧片", "李四", "F9", {r1, r3, r9}, "此用户没租盘或已还盘！！！"},
        {"旧片", "张三", "", {r1, r3, r9}, "没有此影片！！！"},
        {"英雄", "张三", "", {r1, r3, r9}, "请先查询影片！！！"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.film) + "/" + k.customer + "/" + k.number);
        testdb fresh;
        shop(fresh);
        fresh.exec("insert into 客户日志 (客户姓名, 影片编号, 借盘时期) values ('张三', 'F9', '2026-12-03')");
        // Taken before the click, so that the comparison covers the stock of every film and not
        // just that of the one named.
        const auto stocks = fresh.rows("select 影片编号, 总数 from 影片资料");
        counterform f;
        dblink l(fresh.db());
        counterdesk d(fresh.ctx(), f, l);
        f.Label1.text = "归还光盘";
        f.txtselect = {control{k.film}, control{k.customer}};
        f.txtinfo[0].text = k.number;
        d.label1_click();
        EXPECT_EQ(fresh.msg.shown, (std::vector<std::pair<std::string, icon>>{{k.message, icon::information}}));
        EXPECT_EQ(fresh.rows("select " + cols("客户日志") + " from 客户日志 where 客户姓名 = '张三'"), k.log);
        EXPECT_EQ(fresh.rows("select 影片编号, 总数 from 影片资料"), stocks);
        EXPECT_FALSE(l.isopen());
    }
}

// Runs one click of the action label on each copy of the fault run and notes
// every message that is neither the success nor a clear failure.
std::function<void(context&)> clicker(const char* op, const char* customer, std::vector<std::string>& odd) {
    // op and customer are copied as pointers and odd is held by reference, so the texts and the
    // vector must live until the fault run is over.
    return [op, customer, &odd](context& ctx) {
        counterform form;
        form.Label1.text = op;
        form.txtselect = {control{"英雄"}, control{customer}};
        form.txtinfo[0].text = "F1";
        dblink link(ctx.db);
        counterdesk desk(ctx, form, link);
        desk.label1_click();
        const std::string shown = static_cast<recordingmsg&>(ctx.msg).last();
        if (shown != std::string(op) + "成功！！！" && shown.rfind(std::string(op) + "失败", 0) != 0) {
            odd.push_back(shown);
        }
    };
}

TEST(operations, the_return_of_a_gone_film_is_whole_under_every_failing_write) {
    testdb t;
    shop(t);
    t.exec("insert into 客户日志 (客户姓名, 影片编号, 借盘时期) values ('张三', 'F9', '2026-12-03')");
    std::vector<std::string> odd;
    const auto r = rentora::testing::faultrun(t, [&odd](context& ctx) {
        counterform form;
        form.Label1.text = "归还光盘";
        form.txtselect = {control{"旧片"}, control{"张三"}};
        form.txtinfo[0].text = "F9";
        dblink link(ctx.db);
        counterdesk desk(ctx, form, link);
        desk.label1_click();
        const std::string shown = static_cast<recordingmsg&>(ctx.msg).last();
        // A plain success without the note about the missing film would be noted as odd too.
        if (shown != filmgone && shown.rfind("归还光盘失败", 0) != 0) odd.push_back(shown);
    });
    EXPECT_TRUE(r.problems.empty()) << r.problems.front();
    // Exactly one run may end in the state after the return, and at least one must end in the
    // state before it, or no failing write would have been put to the test.
    EXPECT_EQ(r.after, 1);
    EXPECT_GT(r.before, 0);
    EXPECT_TRUE(odd.empty()) << odd.front();
}

TEST(operations, every_failing_write_leaves_the_state_from_before_or_after) {
    testdb t;
    shop(t);
    for (const char* op : {"销售光盘", "出租光盘", "归还光盘"}) {
        std::vector<std::string> odd;
        // One shop serves all three actions, because the clicks run on copies: 张三's rental of F1
        // is still there when the return comes last.
        const auto r = rentora::testing::faultrun(t, clicker(op, "张三", odd));
        EXPECT_TRUE(r.problems.empty()) << op << ": " << r.problems.front();
        EXPECT_EQ(r.after, 1) << op;
        EXPECT_GT(r.before, 0) << op;
        EXPECT_TRUE(odd.empty()) << op << ": " << odd.front();
    }
}

}  // namespace
