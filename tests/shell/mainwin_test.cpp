/*
 * Drives the main window's desk object without a real screen: commands, tab clicks and pointer
 * moves are plain method calls, and their effect is read back from the shared state, the counter's
 * fields and an opener that records what it was asked to show. The window tests start from a
 * fixture that has already logged on and called loaded(), so they check changes from sale mode
 * with 店长 logged in. The splash test needs no window; a timer fired by hand replaces the clock,
 * which makes each tick a separate step.
 */
#include <gtest/gtest.h>

#include "shell/mainwindesk.h"
#include "shell/splash.h"
#include "store/passwords.h"
#include "testdb.h"

using namespace rentora;
using rentora::testing::recordingopener;
using rentora::testing::testdb;

namespace {

class mainwindow : public ::testing::Test {
protected:
    // The logon comes before loaded(), because the status line is expected to name 店长 as soon as
    // the window has loaded.
    mainwindow() {
        t.logon("店长");
        win.loaded();
    }
    testdb t;
    recordingopener opener;
    // Built from t and opener, so it must stay declared after both: members are constructed in
    // declaration order and destroyed in reverse.
    mainwindesk win{t.ctx(), opener};
};

TEST_F(mainwindow, loading_starts_the_counter_in_sale_mode_and_shows_the_administrator) {
    EXPECT_EQ(t.shared.curop, "销售光盘");
    EXPECT_EQ(win.counter.Label1.text, "销售光盘");
    EXPECT_EQ(win.status, "当前的管理员：店长");
    EXPECT_FALSE(win.counter.Text1.visible);
    EXPECT_FALSE(win.counter.Label2.visible);
}

TEST_F(mainwindow, every_command_sets_curop_and_opens_its_screen) {
    struct row {
        command c;
        const char* curop;  // nullptr: the command leaves curop as it was
        screen opens;
    };
    // Several commands may lead to one screen. The four that manage films all open cdm and differ
    // only in the curop they leave behind, while tbquery expects the same pair as querycd, and
    // tbmember and pd the same pair as querymember.
    const row table[] = {
        {command::backup, nullptr, screen::backup},
        {command::restore, nullptr, screen::restore},
        {command::autobackup, nullptr, screen::autobackup},
        {command::setff, nullptr, screen::setff},
        {command::addcd, "添加光盘", screen::cdm},
        {command::modicd, "修改光盘", screen::cdm},
        {command::delcd, "删除光盘", screen::cdm},
        {command::querycd, "光盘查询", screen::cdm},
        {command::addadmin, "添加管理员", screen::manger},
        {command::modiadmin, "修改管理员", screen::manger},
        {command::deladmin, "删除管理员", screen::manger},
        {command::queryadmin, "管理员查询", screen::manger},
        {command::addmember, "添加新会员", screen::user},
        {command::modimember, "修改会员", screen::user},
        {command::delmember, "删除会员", screen::user},
        {command::querymember, "查询会员", screen::user},
        {command::intro, nullptr, screen::helpf},
        {command::about, nullptr, screen::about},
        {command::tbquery, "光盘查询", screen::cdm},
        {command::tbmember, "查询会员", screen::user},
        {command::tblock, nullptr, screen::sp},
        {command::tbabout, nullptr, screen::about},
        {command::pd, "查询会员", screen::user},
    };
    for (const auto& r : table) {
        // A marker that no row expects to be written, put back before each command. A row with
        // nullptr must leave it standing, so a stray write shows even if it repeats the value of
        // the row before.
        t.shared.curop = "之前";
        opener.opened.clear();
        win.run(r.c);
        EXPECT_EQ(t.shared.curop, r.curop ? r.curop : "之前") << info(r.c).caption;
        // Stops the test here if nothing was opened, since the next check reads the first element.
        ASSERT_EQ(opener.opened.size(), 1u) << info(r.c).caption;
        EXPECT_EQ(opener.opened[0], r.opens) << info(r.c).caption;
    }
    EXPECT_TRUE(t.msg.shown.empty());
    EXPECT_EQ(opener.quits, 0);
    // quit stays outside the table because it has no screen to expect; the count of 0 just above
    // shows that none of the rows ended the program.
    win.run(command::quit);
    EXPECT_EQ(opener.quits, 1);
}

TEST_F(mainwindow, the_menu_bar_has_its_entries_in_order_with_the_dividers) {
    std::vector<std::string> top;
    std::vector<std::string> items;
    for (const auto& m : menubar()) {
        top.push_back(m.caption);
        // A null pointer among a menu's items stands for a divider and becomes "-" here, so one
        // flat list checks both the order of the entries and the places of the dividers.
        for (const auto* i : m.items) items.push_back(i ? i->caption : "-");
    }
    EXPECT_EQ(top, (std::vector<std::string>{"||", "系统配置", "||", "光盘管理", "||", "操作员管理", "||", "客户管理",
                                             "||", "帮助", "||"}));
    EXPECT_EQ(items, (std::vector<std::string>{"[ 备份数据库 ]",
                                               "[ 恢复数据库 ]",
                                               "[ 自动备份 ]",
                                               "-",
                                               "[ 设置基本数据 ]",
                                               "统计报表",
                                               "-",
                                               "切换管理员",
                                               "修改密码",
                                               "交班对账",
                                               "-",
                                               "[ 退出 ]",
                                               "[ 添加光盘 ]",
                                               "[ 修改光盘 ]",
                                               "[ 删除光盘 ]",
                                               "[ 光盘查询 ]",
                                               "-",
                                               "[ 盘点 ]",
                                               "[ 添加管理员 ]",
                                               "[ 修改管理员 ]",
                                               "[ 删除管理员 ]",
                                               "[ 管理员查询 ]",
                                               "[ 添加新会员 ]",
                                               "[ 修改会员 ]",
                                               "[ 删除会员 ]",
                                               "[ 查询会员 ]",
                                               "[ 软件简介 ]",
                                               "[ 关于 ]"}));
}

TEST_F(mainwindow, a_tab_change_sets_the_label_and_curop_and_empties_what_the_lookup_filled) {
    auto& c = win.counter;
    // The order matters: tab 3 is entered from 2, left for 1 and entered again, so the date field
    // and its label are seen to appear, vanish and come back.
    const std::tuple<int, const char*, bool> tabs[] = {
        {2, "出租光盘", false}, {3, "归还光盘", true}, {1, "销售光盘", false}, {3, "归还光盘", true}};
    for (const auto& [tab, caption, datevisible] : tabs) {
        // Filled anew each time, because the click before has emptied most of it. The two
        // txtselect texts must survive the click; the film fields, Text1 and the list must not.
        c.txtselect[0].text = "影片";
        c.txtselect[1].text = "客户";
        for (int i : counterform::filmfields) c.txtinfo[i].text = "x";
        c.Text1.text = "2026/12/22";
        c.lstinfo.items = {"演员"};
        win.tabclick(tab);
        EXPECT_EQ(c.Label1.text, caption);
        EXPECT_EQ(t.shared.curop, caption);
        for (int i : counterform::filmfields) EXPECT_EQ(c.txtinfo[i].text, "") << i;
        EXPECT_EQ(c.Text1.text, "");
        EXPECT_TRUE(c.lstinfo.items.empty());
        EXPECT_EQ(c.txtselect[0].text, "影片");
        EXPECT_EQ(c.txtselect[1].text, "客户");
        EXPECT_EQ(c.Text1.visible, datevisible);
        EXPECT_EQ(c.Label2.visible, datevisible);
    }
}

TEST_F(mainwindow, a_screen_opened_from_the_toolbar_leaves_curop_at_its_value) {
    win.tabclick(2);
    win.run(command::tbquery);
    // The query has overwritten the 出租光盘 that the tab click put into curop, and nothing puts it
    // back. Code that needs the counter's current action must therefore read Label1, not curop.
    EXPECT_EQ(t.shared.curop, "光盘查询");
    EXPECT_EQ(win.counter.Label1.text, "出租光盘") << "the counter goes by its action label";
}

TEST_F(mainwindow, the_link_turns_blue_under_the_pointer_and_black_over_its_frame) {
    EXPECT_EQ(win.counter.pdcolour, colour::windowtext);
    win.pd_hover();
    // The colour has blue in its highest used byte and red in its lowest, as Windows writes them,
    // so this value is blue and not red.
    EXPECT_EQ(win.counter.pdcolour, 0x00FF0000u);
    win.xsgp_hover();
    EXPECT_EQ(win.counter.pdcolour, 0x00000000u);
}

TEST(splash, it_closes_itself_on_the_third_tick_and_counts_from_zero_each_time) {
    rentora::testing::manualticker timer;
    loaddesk splash(timer);
    int closed = 0;
    // Both rounds use the same splash object, so the second one shows that start() sets the count
    // back. In round 1 closed is already 1, must still be 1 after two ticks, and becomes 2 on the
    // third.
    for (int round = 0; round < 2; ++round) {
        splash.start([&] { ++closed; });
        EXPECT_EQ(splash.counter(), 0);
        EXPECT_TRUE(timer.running);
        EXPECT_EQ(timer.interval, 1000);
        timer.fire();
        timer.fire();
        EXPECT_EQ(closed, round);
        timer.fire();
        EXPECT_EQ(closed, round + 1);
        EXPECT_FALSE(timer.running);
        // A fourth tick after the stop must not call the closing callback again.
        timer.fire();
        EXPECT_EQ(closed, round + 1);
    }
}

}  // namespace
