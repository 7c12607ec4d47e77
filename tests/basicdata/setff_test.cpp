/*
 * Drives the screen object setffdesk, which edits three value lists and two prices, against a
 * scratch database. A test opens the screen with load, changes its form or calls its key and click
 * handlers, commits with qd_click and then compares the tables, the messages and whether the
 * screen closed. Edits live in the form alone until the commit, so the database is looked at
 * before and after it. The tests share the rows the fixture seeds, which include a duplicate, a
 * Null and an empty text.
 */
#include <gtest/gtest.h>

#include "basicdata/setffdesk.h"
#include "faultvfs.h"
#include "testdb.h"

using namespace rentora;
using rentora::testing::cols;
using rentora::testing::testdb;

namespace {

using strings = std::vector<std::string>;

class basicdata : public ::testing::Test {
protected:
    // The row order matters: the tests below expect the repeated 动作 in third place, then the Null,
    // then the empty text. The prices are set by an update, which relies on 自定义 already holding
    // its row.
    void SetUp() override {
        for (const char* g : {"动作", "喜剧", "动作"})
            t.exec("insert into 影片类型 (影片类型) values (?)", {dbvalue(std::string(g))});
        t.exec("insert into 影片类型 (影片类型) values (NULL)");
        t.exec("insert into 影片类型 (影片类型) values ('')");
        for (const char* f : {"DVD", "VCD"})
            t.exec("insert into 影片格式 (影片格式) values (?)", {dbvalue(std::string(f))});
        t.exec("insert into 影片语言 (影片语言) values ('国语')");
        t.exec("update 自定义 set 购买价格 = 30, 出租价格 = 5");
    }
    // The index is the one of Combo1, so table(i) can be compared entry by entry with the list i
    // of the form. Ordering by rowid makes a changed order of the written rows show up.
    strings table(int i) {
        const std::string name = setffdesk::tables[i];
        return t.rows("select " + cols(name) + " from " + name + " order by rowid");
    }
    // Gives one string per row with the columns joined by |, and writes a Null as <null>, so 30|5
    // and 30|<null> stay distinct.
    strings prices() { return t.rows("select " + cols("自定义") + " from 自定义"); }
    testdb t;
};

TEST_F(basicdata, load_fills_the_lists_in_row_order_and_the_prices) {
    setffdesk s(t.ctx());
    s.load();
    const auto& f = s.form();
    // A Null row adds no entry; an empty one does.
    EXPECT_EQ(f.Combo1[0].items, (strings{"动作", "喜剧", "动作", ""}));
    EXPECT_EQ(f.Combo1[1].items, (strings{"DVD", "VCD"}));
    EXPECT_EQ(f.Combo1[2].items, (strings{"国语"}));
    EXPECT_EQ(f.Text1[0].text, "30");
    EXPECT_EQ(f.Text1[1].text, "5");
    EXPECT_FALSE(s.closed());
    EXPECT_TRUE(t.msg.shown.empty());
}

// A commit updates the prices of a row that exists and inserts none, so the 12 typed here is
// dropped while the screen still closes as after any successful commit.
TEST_F(basicdata, no_price_row_leaves_the_fields_empty_and_creates_none) {
    t.exec("delete from 自定义");
    setffdesk s(t.ctx());
    s.load();
    EXPECT_EQ(s.form().Text1[0].text, "");
    s.form().Text1[0].text = "12";
    s.qd_click();
    EXPECT_TRUE(s.closed());
    EXPECT_EQ(t.count("自定义"), 0);
}

// An empty price field leaves the stored value alone. For a Null that means the commit must write
// neither 0 nor an empty text in its place.
TEST_F(basicdata, a_null_price_opens_empty_and_stays_null) {
    t.exec("update 自定义 set 出租价格 = NULL");
    setffdesk s(t.ctx());
    s.load();
    EXPECT_EQ(s.form().Text1[1].text, "");
    s.qd_click();
    EXPECT_EQ(prices(), (strings{"30|<null>"}));
}

TEST_F(basicdata, a_commit_without_edits_rewrites_the_same_rows_in_the_same_order) {
    // A commit drops a Null row, as the next test shows, so it has to go before the state is
    // dumped or the two dumps could not be equal.
    t.exec("delete from 影片类型 where 影片类型 is null");
    const auto before = rentora::testing::dumpstate(t);
    setffdesk s(t.ctx());
    s.load();
    s.qd_click();
    EXPECT_TRUE(s.closed());
    EXPECT_TRUE(t.msg.shown.empty());
    EXPECT_EQ(rentora::testing::dumpstate(t), before);
    EXPECT_EQ(table(0), (strings{"动作", "喜剧", "动作", ""}));
}

TEST_F(basicdata, a_null_entry_is_not_shown_so_the_commit_drops_it) {
    setffdesk s(t.ctx());
    s.load();
    s.qd_click();
    EXPECT_EQ(table(0), (strings{"动作", "喜剧", "动作", ""}));
}

// Enter (key 13) appends the edit line and then empties it. The second Enter straight after
// therefore appends an empty entry, and the repeated 粤语 is not filtered out: 国语 grows to 国语, 粤语,
// empty, 粤语.
TEST_F(basicdata, enter_appends_the_edit_line_even_empty_or_twice) {
    setffdesk s(t.ctx());
    s.load();
    auto& c = s.form().Combo1[2];
    c.text = "粤语";
    s.combo1_keypress(2, U'x');  // other keys only edit the line
    EXPECT_EQ(c.items, (strings{"国语"}));
    s.combo1_keypress(2, 13);
    EXPECT_EQ(c.text, "");
    s.combo1_keypress(2, 13);
    c.text = "粤语";
    s.combo1_keypress(2, 13);
    EXPECT_EQ(c.items, (strings{"国语", "粤语", "", "粤语"}));
    s.qd_click();
    EXPECT_EQ(table(2), (strings{"国语", "粤语", "", "粤语"}));
}

// There is one selection for all lists. The click in list 1 replaces the one made in list 0, so
// list 0 keeps its four entries although an entry was chosen there.
TEST_F(basicdata, delete_removes_the_selected_entry_of_the_last_chosen_list) {
    setffdesk s(t.ctx());
    s.load();
    s.del_click();  // nothing chosen yet
    s.combo1_click(0, 1);
    s.combo1_click(1, 0);
    s.del_click();
    EXPECT_EQ(s.form().Combo1[1].items, (strings{"VCD"}));
    EXPECT_EQ(s.form().Combo1[0].items.size(), 4u);
    s.del_click();  // the removed entry was the selection: nothing more goes
    EXPECT_EQ(s.form().Combo1[1].items, (strings{"VCD"}));
    s.combo1_click(1, 0);
    s.del_click();
    EXPECT_TRUE(s.form().Combo1[1].items.empty());
    EXPECT_EQ(t.count("影片格式"), 2);  // nothing is written before the commit
    // A list emptied on the screen is committed as an empty table; it is not taken for a list
    // without changes.
    s.qd_click();
    EXPECT_EQ(table(1), strings{});
    EXPECT_TRUE(t.msg.shown.empty());
}

// Each price converts on its own, and one that fails leaves just its own column as stored. Halves
// go to the even neighbour: 12.5 becomes 12 and 13.5 becomes 14. Blanks around 40 are ignored, a
// negative -3 is accepted, and 3000000000 is refused like text.
TEST_F(basicdata, prices_that_do_not_convert_keep_the_stored_value) {
    struct pricecase {
        const char* purchase;
        const char* rental;
        const char* stored;
    };
    const pricecase cases[] = {
        {"12.5", "13.5", "12|14"},
        {"abc", "-3", "30|-3"},
        {" 40 ", "", "40|5"},
        {"3000000000", "x", "30|5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.purchase);
        // Back to 30 and 5 for each case, so that a value kept by the commit cannot be one left by
        // the case before.
        t.exec("update 自定义 set 购买价格 = 30, 出租价格 = 5");
        setffdesk s(t.ctx());
        s.load();
        s.form().Text1[0].text = c.purchase;
        s.form().Text1[1].text = c.rental;
        s.qd_click();
        EXPECT_EQ(prices(), strings{c.stored});
        // SQLite can keep a text in a number column, so the stored type is checked as well as the
        // value.
        EXPECT_EQ(t.value("select " + t.storedas("购买价格") + " from 自定义"), "integer");
    }
}

TEST_F(basicdata, a_failed_commit_keeps_every_table_and_offers_to_give_up_the_edits) {
    const auto before = rentora::testing::dumpstate(t);
    setffdesk s(t.ctx());
    s.load();
    s.form().Combo1[0].text = "科幻";
    s.combo1_keypress(0, 13);
    s.form().Text1[0].text = "99";
    // The fault lasts for one commit: vfs is destroyed when the lambda returns, and a later
    // qd_click writes normally. giveup is the answer prepared for the question the failed commit
    // asks.
    auto failingcommit = [&](bool giveup) {
        rentora::testing::faultvfs vfs;
        vfs.failafter(0);
        t.msg.answers = {giveup};
        s.qd_click();
    };
    // Kept for another try.
    failingcommit(false);
    EXPECT_FALSE(s.closed());
    EXPECT_TRUE(t.msg.shown.empty());
    ASSERT_EQ(t.msg.asked.size(), 1u);
    const std::string& q = t.msg.asked[0];
    // rfind from position 0 can match only at the very start, so this tests the prefix. The text
    // between the prefix and the closing question is not compared.
    EXPECT_EQ(q.rfind("基本数据保存失败，数据库中的数据保持原样！！！\n", 0), 0u) << q;
    EXPECT_NE(q.find("要放弃所做的修改并关闭此窗口吗？"), std::string::npos) << q;
    EXPECT_EQ(rentora::testing::dumpstate(t), before);
    EXPECT_EQ(s.form().Combo1[0].items.back(), "科幻");
    EXPECT_EQ(s.form().Text1[0].text, "99");
    s.qd_click();  // the link was closed again, so a second try goes through
    EXPECT_TRUE(s.closed());
    EXPECT_EQ(table(0).back(), "科幻");
    EXPECT_EQ(prices(), (strings{"99|5"}));

    // A failure that lasts: the edits are given up and the screen closes.
    setffdesk again(t.ctx());
    again.load();
    again.form().Text1[1].text = "7";
    // Taken after the second try went through, so this state already holds 科幻 and 99.
    const auto saved = rentora::testing::dumpstate(t);
    // The first round answers no and the screen stays open; the second answers yes and it closes.
    // With the question of the first part, that makes three asked.
    for (int i = 0; i < 2; ++i) {
        rentora::testing::faultvfs vfs;
        vfs.failafter(0);
        t.msg.answers = {i == 1};
        again.qd_click();
        EXPECT_EQ(again.closed(), i == 1);
    }
    EXPECT_EQ(rentora::testing::dumpstate(t), saved);
    EXPECT_EQ(t.msg.asked.size(), 3u);
}

TEST_F(basicdata, a_commit_is_all_or_nothing_at_every_failing_write) {
    // One commit adds to a list, removes from another and changes a price, so that a partial write
    // would show in at least one table.
    const auto r = rentora::testing::faultrun(t, [](context& ctx) {
        setffdesk s(ctx);
        s.load();
        s.form().Combo1[1].text = "蓝光";
        s.combo1_keypress(1, 13);
        s.combo1_click(0, 0);
        s.del_click();
        s.form().Text1[1].text = "8";
        s.qd_click();
    });
    EXPECT_TRUE(r.problems.empty()) << (r.problems.empty() ? "" : r.problems.front());
    EXPECT_EQ(r.after, 1);
    EXPECT_GT(r.before, 0);
}

TEST_F(basicdata, a_senior_demoted_while_the_screen_is_open_saves_nothing) {
    setffdesk s(t.ctx());
    s.load();
    s.form().Combo1[0].text = "科幻";
    s.combo1_keypress(0, 13);
    s.form().Text1[0].text = "99";
    t.exec("update 管理员 set 级别 = '普通管理员' where rowid = ?", {dbvalue(t.shared.adminrow)});
    // Dumped after the demotion, so the changed level is part of both states and only a write by
    // the commit could make them differ. The right is checked at the commit itself, and losing it
    // closes the screen without asking.
    const auto before = rentora::testing::dumpstate(t);
    s.qd_click();
    EXPECT_EQ(t.msg.texts(), strings{"对不起，您没有此权限！！！"});
    EXPECT_EQ(rentora::testing::dumpstate(t), before);
    EXPECT_TRUE(s.closed());
}

TEST_F(basicdata, an_unreadable_database_does_not_open_the_screen) {
    RENTORA_FILE_ONLY(t);
    // The file goes before load runs, so the first read fails. The message then has two lines,
    // what could not be done and the cause.
    std::filesystem::remove(t.db().file());
    setffdesk s(t.ctx());
    s.load();
    EXPECT_TRUE(s.closed());
    EXPECT_EQ(t.msg.last(), "基本数据读取失败，无法设置！！！\n找不到数据库文件 cd.mdb！！！");
}

}  // namespace
