/*
 * Checks lastdone(), which tells what the latest click on the counter's action label achieved.
 * Each test fills the form, calls label1_click() and looks at lastdone(), which must hold the
 * journal values of a kept action and be empty after a refused or failed one. The first test
 * covers accepted and refused input, the second repeats each action while writes to the store
 * fail.
 */
#include <gtest/gtest.h>

#include "counter/counter.h"
#include "faultvfs.h"
#include "store/dblink.h"
#include "testdb.h"

using namespace rentora;
using rentora::testing::recordingmsg;
using rentora::testing::testdb;

namespace {

void shop(testdb& t) {
    t.addfilm("F1", "英雄", 5);
    t.exec("update 影片资料 set 购买价格 = 30, 出租价格 = 5 where 影片编号 = 'F1'");
    t.addfilm("F2", "无价", 5);
    // A sale at a null price still goes through, and its record must have an empty price, which is
    // not the same as the 0 of a return.
    t.exec("update 影片资料 set 购买价格 = null where 影片编号 = 'F2'");
    t.exec("insert into 客户日志 (客户姓名, 影片编号, 借盘时期) values ('张三', 'F1', '2026-12-01')");
}

struct clicked {
    const char* op;
    const char* film;
    const char* customer;
    const char* number;
};

// What a kept action did is what its journal line says; a refused one leaves nothing.
TEST(lastdone, a_kept_action_tells_what_its_journal_line_says_and_a_refused_one_nothing) {
    struct row {
        clicked click;
        std::optional<counterdone> done;
    };
    // A sale carries the purchase price, 30, and no dateout; a rental carries the rental price, 5,
    // and the current day; a return carries 0 and the day the disc went out, 2026-12-01. The film
    // number is filled in even for the sales, where the number field was left empty.
    const row rows[] = {
        {{"销售光盘", "英雄", "李四", ""},
         counterdone{"销售", "2026-12-22T10:00:00", "店长", "F1", "英雄", "李四", 30, {}}},
        {{"销售光盘", "无价", "李四", ""},
         counterdone{"销售", "2026-12-22T10:00:00", "店长", "F2", "无价", "李四", {}, {}}},
        {{"出租光盘", "英雄", "李四", "F1"},
         counterdone{"出租", "2026-12-22T10:00:00", "店长", "F1", "英雄", "李四", 5, "2026-12-22"}},
        {{"归还光盘", "英雄", "张三", "F1"},
         counterdone{"归还", "2026-12-22T10:00:00", "店长", "F1", "英雄", "张三", 0, "2026-12-01"}},
        {{"销售光盘", "不存在", "李四", ""}, std::nullopt},
        {{"出租光盘", "英雄", "李四", "F2"}, std::nullopt},
        {{"归还光盘", "英雄", "李四", "F1"}, std::nullopt},
        {{"销售光盘", "英雄", "", ""}, std::nullopt},
    };
    for (const auto& r : rows) {
        const std::string what = std::string(r.click.op) + " " + r.click.film + "/" + r.click.customer;
        testdb t;
        shop(t);
        t.logon(testdb::admin);
        counterform form;
        dblink link(t.db());
        counterdesk desk(t.ctx(), form, link);
        // A kept action before: what is told is the last click's, not an older one's.
        form.Label1.text = "销售光盘";
        form.txtselect = {control{"英雄"}, control{"王五"}};
        desk.label1_click();
        ASSERT_TRUE(desk.lastdone()) << what;
        form.Label1.text = r.click.op;
        form.txtselect = {control{r.click.film}, control{r.click.customer}};
        form.txtinfo[0].text = r.click.number;
        desk.label1_click();
        const auto& got = desk.lastdone();
        // Both must agree on whether there is a record before anything is read through got; a
        // refused row has no values to compare.
        ASSERT_EQ(got.has_value(), r.done.has_value()) << what << ": " << t.msg.last();
        if (!got) continue;
        EXPECT_EQ(got->action, r.done->action) << what;
        EXPECT_EQ(got->moment, r.done->moment) << what;
        EXPECT_EQ(got->admin, r.done->admin) << what;
        EXPECT_EQ(got->number, r.done->number) << what;
        EXPECT_EQ(got->film, r.done->film) << what;
        EXPECT_EQ(got->member, r.done->member) << what;
        EXPECT_EQ(got->price, r.done->price) << what;
        EXPECT_EQ(got->dateout, r.done->dateout) << what;
    }
}

// An action the file did not keep tells nothing, so that no slip is printed of it.
TEST(lastdone, an_action_that_failed_at_any_write_tells_nothing) {
    testdb t;
    RENTORA_FILE_ONLY(t);
    shop(t);
    for (const char* op : {"销售光盘", "出租光盘", "归还光盘"}) {
        std::vector<std::string> odd;
        const auto r = rentora::testing::faultrun(t, [&](context& ctx) {
            counterform form;
            form.Label1.text = op;
            // 张三 has F1 on loan, so the same input lets the sale, the rental and the return
            // succeed when no write fails.
            form.txtselect = {control{"英雄"}, control{"张三"}};
            form.txtinfo[0].text = "F1";
            dblink link(ctx.db);
            counterdesk desk(ctx, form, link);
            desk.label1_click();
            const std::string shown = static_cast<recordingmsg&>(ctx.msg).last();
            const bool kept = shown.find("成功") != std::string::npos;
            // A mismatch is noted in both directions: a success without a record, and a failure
            // that still tells one.
            if (kept != desk.lastdone().has_value()) odd.push_back(shown);
        });
        EXPECT_TRUE(r.problems.empty()) << op;
        EXPECT_GT(r.before, 0) << op;
        // The streamed text is evaluated only when the check fails, so front() is reached only
        // with an element present.
        EXPECT_TRUE(odd.empty()) << op << ": " << odd.front();
    }
}

}  // namespace
