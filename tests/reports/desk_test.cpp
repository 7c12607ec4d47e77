/*
 * Drives a reportsdesk as its screen would: a test sets the public controls, calls the click
 * methods and reads the outcome from sheet(), options() and the messages that testdb records.
 * Saving and paging work on the report that show_click() loaded, so the tests call it first and
 * stop with ASSERT where it fails. The cases cover lost rights, refused targets, date ranges,
 * unusable options and reading on in windows.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "fixture.h"
#include "reports/reportsdesk.h"
#include "testdb.h"

using namespace rentora;
using rentora::testing::testdb;

namespace {

// The level is changed in the table behind the open desk, so the refusals show that it is read
// anew at each call and not remembered from the first show_click().
TEST(desk, a_senior_demoted_while_the_screen_is_open_sees_and_saves_no_more) {
    testdb t;
    reportsdesk desk(t.ctx());
    ASSERT_TRUE(desk.show_click()) << t.msg.last();
    t.exec("update 管理员 set 级别 = '普通管理员' where rowid = ?", {dbvalue(t.shared.adminrow)});
    const std::filesystem::path file = t.folder() / "out.csv";
    EXPECT_FALSE(desk.savecsv(file.string()));
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_FALSE(desk.show_click());
    EXPECT_FALSE(desk.allowed());
    // Three texts for three calls: savecsv(), the second show_click() and allowed() each tell the
    // refusal once, and the first show_click() told nothing.
    EXPECT_EQ(t.msg.texts(), std::vector<std::string>(3, "对不起，您没有此权限！！！"));
}

// A pipe or a link under the name chosen is refused before any question,
// with the message naming what is there, and nothing is written anywhere.
TEST(desk, a_pipe_or_a_link_under_the_chosen_name_is_refused_unasked) {
    namespace fs = std::filesystem;
    testdb t;
    reportsdesk desk(t.ctx());
    ASSERT_TRUE(desk.show_click()) << t.msg.last();
    rentora::testing::tempfolder out;
    const fs::path pipe = out.path() / "pipe.csv", link = out.path() / "link.csv", aim = out.path() / "aim.txt";
    // Nobody reads this pipe, so a save that opened it for writing in the ordinary way would block
    // the test instead of failing it.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::ofstream(aim) << "kept";
    fs::create_symlink(aim, link);
    // A set, because directory_iterator gives the names in no fixed order and the two snapshots
    // are compared whole.
    const auto names = [&] {
        std::set<std::string> n;
        for (const auto& e : fs::directory_iterator(out.path())) n.insert(e.path().filename().string());
        return n;
    };
    const auto before = names();
    const struct {
        fs::path file;
        const char* what;
    } cases[] = {{pipe, "命名管道"}, {link, "符号链接"}};
    for (const auto& c : cases) {
        for (const bool pdf : {false, true}) {
            SCOPED_TRACE(c.file.string() + (pdf ? " pdf" : " csv"));
            t.msg.clear();
            t.msg.asked.clear();
            bool printed = false;
            // The callback claims success, so a false from savepdf() cannot come from the
            // printing; it must not even be called.
            const bool saved = pdf ? desk.savepdf(c.file.string(),
                                                  [&](const std::string&) {
                                                      printed = true;
                                                      return true;
                                                  })
                                   : desk.savecsv(c.file.string());
            EXPECT_FALSE(saved);
            EXPECT_FALSE(printed);
            EXPECT_TRUE(t.msg.asked.empty());
            EXPECT_EQ(t.msg.last(), "保存失败：" + c.file.string() + " 是" + c.what + "，不是普通的文件，没有写入它");
        }
    }
    EXPECT_EQ(names(), before);
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(pipe)));
    EXPECT_TRUE(fs::is_symlink(link));
    // The link points at this file, so a write that followed the link would show here.
    std::ifstream in(aim);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "kept");
}

TEST(desk, a_chosen_period_fills_in_its_dates_and_only_a_typed_one_can_be_changed) {
    testdb t;
    t.clock.date = "2026-02-14";
    reportsdesk desk(t.ctx());
    EXPECT_EQ(desk.range.items, (std::vector<std::string>{"今天", "本月", "起止日期"}));
    EXPECT_EQ(desk.report.items, (std::vector<std::string>{"出借中的光盘", "营业收入", "出租排行", "库存不足",
                                                           "交易明细", "盘点差异", "交班记录"}));
    const struct {
        int choice;
        const char* from;
        const char* to;
        bool locked;
    } cases[] = {{0, "2026-02-14", "2026-02-14", true},
                 {1, "2026-02-01", "2026-02-28", true},
                 {2, "2026-02-01", "2026-02-28", false}};
    // The cases share one desk and their order matters: choice 2 computes no dates but keeps those
    // that choice 1 filled in, 2026-02-01 to 2026-02-28, and only unlocks them.
    for (const auto& c : cases) {
        desk.range.selected = c.choice;
        desk.range_click();
        EXPECT_EQ(desk.from.text, c.from) << c.choice;
        EXPECT_EQ(desk.to.text, c.to) << c.choice;
        EXPECT_EQ(desk.from.locked, c.locked) << c.choice;
        EXPECT_EQ(desk.to.locked, c.locked) << c.choice;
    }
    // Today moves on while the screen is open: the chosen period follows it.
    desk.range.selected = 0;
    desk.range_click();
    // No range_click() follows this change, so show_click() itself has to work out the dates
    // again.
    t.clock.date = "2026-02-15";
    ASSERT_TRUE(desk.show_click()) << t.msg.last();
    EXPECT_EQ(desk.options().range.from, "2026-02-15");
}

TEST(desk, options_that_cannot_be_used_keep_the_report_shown_and_say_why) {
    testdb t;
    // The end of this test moves the database file away, so it needs a store that is a file.
    RENTORA_FILE_ONLY(t);
    t.addfilm("F1", "英雄", 1);
    reportsdesk desk(t.ctx());
    desk.report.selected = 3;
    ASSERT_TRUE(desk.show_click());
    ASSERT_EQ(desk.sheet().rows.size(), 1u);
    // An empty text, a number beyond a 32-bit int and a negative one all get the same message.
    const std::pair<std::pair<const char*, const char*>, const char*> cases[] = {
        {{"", "2"}, "天数和总数请输入整数！！！"},
        {{"7", "9999999999"}, "天数和总数请输入整数！！！"},
        {{"7", "-1"}, "天数和总数请输入整数！！！"},
    };
    for (const auto& [counts, message] : cases) {
        desk.days.text = counts.first;
        desk.atmost.text = counts.second;
        EXPECT_FALSE(desk.show_click());
        EXPECT_EQ(t.msg.last(), message);
        EXPECT_EQ(desk.sheet().rows.size(), 1u);
        EXPECT_EQ(desk.sheet().kind, reportkind::stock);
    }
    // Good counts come back first, so that the next message can only be about the dates.
    desk.days.text = "7";
    desk.atmost.text = "2";
    // Only choice 2 leaves typed dates alone; under the others show_click() would put its own in
    // their place.
    desk.range.selected = 2;
    desk.range_click();
    desk.from.text = "2026-12-31";
    desk.to.text = "2026-12-01";
    EXPECT_FALSE(desk.show_click());
    EXPECT_EQ(t.msg.last(), "开始日期不能晚于结束日期！！！");
    // A file that cannot be read says so, and the report shown stays.
    std::filesystem::rename(t.db().file(), t.folder() / "away.mdb");
    // This makes the range valid again, 2026-12-01 to 2026-12-01, so that the call gets as far as
    // reading the file.
    desk.from.text = "2026-12-01";
    EXPECT_FALSE(desk.show_click());
    EXPECT_EQ(t.msg.last(), "找不到数据库文件 cd.mdb！！！");
    EXPECT_EQ(desk.sheet().rows.size(), 1u);
}

TEST(desk, the_grid_reads_on_in_windows_until_the_last_row) {
    testdb t;
    // Stocks of 0, 1 and 2 all fall within the report's starting limit, so each of the 450 films
    // is listed.
    for (int i = 0; i < 450; ++i) t.addfilm("F" + std::to_string(1000 + i), "片", i % 3);
    reportsdesk desk(t.ctx());
    desk.report.selected = 3;
    ASSERT_TRUE(desk.show_click());
    EXPECT_EQ(desk.sheet().rows.size(), 200u);
    std::size_t told = 0;
    EXPECT_EQ(desk.fetchmore(200, [&](std::size_t n) { told = n; }), 200u);
    // The sheet holds 400 rows by now, yet 200 is told: the callback hears what this call added,
    // not the total.
    EXPECT_EQ(told, 200u);
    EXPECT_TRUE(desk.sheet().more);
    // 200 + 200 + 50 makes 450; once more is false, a further call adds nothing and returns 0.
    EXPECT_EQ(desk.fetchmore(200), 50u);
    EXPECT_FALSE(desk.sheet().more);
    EXPECT_EQ(desk.fetchmore(200), 0u);
    EXPECT_EQ(desk.sheet().rows.size(), 450u);
}

}  // namespace
