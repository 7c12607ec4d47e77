// Only a senior administrator may manage administrators and basic data, or
// back up and restore; the level is read from the file at each command.
#include <gtest/gtest.h>

#include "shell/login.h"
#include "shell/mainwindesk.h"
#include "store/passwords.h"
#include "testdb.h"

namespace rentora::testing {
namespace {

// The order matters in one place: the senior's test runs the list through and then expects the
// caption of the last entry, queryadmin, in curop. A command added at the end changes that
// expectation.
const command guarded[] = {command::backup,    command::restore,  command::autobackup,
                           command::setff,     command::reports,  command::addadmin,
                           command::modiadmin, command::deladmin, command::queryadmin};

// Each of these opens exactly one screen. The quit command is left out because it is counted in
// the opener's quits, and it is run by itself after the loop.
const command open_to_all[] = {command::addcd,     command::modicd,     command::delcd,     command::querycd,
                               command::addmember, command::modimember, command::delmember, command::querymember,
                               command::intro,     command::about,      command::tbquery,   command::tbmember,
                               command::tblock,    command::tbabout,    command::pd};

// Text and icon are compared as one pair, so a refusal with the right words under another icon
// fails as well.
const std::pair<std::string, icon> refused{"对不起，您没有此权限！！！", icon::information};

// Logs in an ordinary administrator whose row is really in the file, since the commands look the
// level up there. Tests change the level with setlevel or log in somebody else; the opener records
// the screens instead of showing them.
class guard : public ::testing::Test {
protected:
    guard() {
        t.exec("insert into 管理员 (名字, 密码, 级别, 解屏密码) values ('小王', ?, '普通管理员', ?)",
               {dbvalue(hashpw("a", t.db().cost())), dbvalue(hashpw("b", t.db().cost()))});
        t.logon("小王");
        win.loaded();
    }
    void setlevel(const std::string& name, const std::string& level) {
        t.exec("update 管理员 set 级别 = ? where 名字 = ?", {dbvalue(level), dbvalue(name)});
    }
    testdb t;
    recordingopener opener;
    mainwindesk win{t.ctx(), opener};
};

TEST_F(guard, anyone_below_senior_is_refused_every_guarded_command) {
    // An ordinary level, a level typed freely, and an account no longer on file.
    const std::pair<const char*, const char*> who[] = {
        {"小王", "普通管理员"}, {"小王", "高级管理员 "}, {"小王", "值班经理"}, {"已删除的人", nullptr}};
    for (const auto& [name, level] : who) {
        // A null level marks the account that has no row, so there is nothing to update; a null
        // pointer must not reach setlevel, which builds a string from it.
        if (level) setlevel(name, level);
        t.logon(name);
        for (command c : guarded) {
            t.msg.clear();
            // A known value is put in first, so that a refused command that still set curop would
            // be noticed.
            t.shared.curop = "销售光盘";
            win.run(c);
            ASSERT_EQ(t.msg.shown.size(), 1u) << info(c).caption << " " << name;
            EXPECT_EQ(t.msg.shown[0], refused) << info(c).caption;
            EXPECT_EQ(t.shared.curop, "销售光盘") << info(c).caption;
        }
    }
    // Four accounts times nine commands make 36 refusals, and the record was not cleared in
    // between, so one screen opened anywhere shows up here.
    EXPECT_TRUE(opener.opened.empty());
}

TEST_F(guard, an_ordinary_administrator_works_the_counter_catalogue_and_members) {
    for (command c : open_to_all) {
        opener.opened.clear();
        win.run(c);
        ASSERT_EQ(opener.opened.size(), 1u) << info(c).caption;
        EXPECT_EQ(opener.opened[0], info(c).opens) << info(c).caption;
    }
    EXPECT_TRUE(t.msg.shown.empty());
    win.run(command::quit);
    EXPECT_EQ(opener.quits, 1);
}

TEST_F(guard, a_senior_runs_every_guarded_command) {
    t.logon(testdb::admin);
    for (command c : guarded) win.run(c);
    EXPECT_TRUE(t.msg.shown.empty());
    ASSERT_EQ(opener.opened.size(), std::size(guarded));
    EXPECT_EQ(t.shared.curop, "管理员查询");
}

TEST_F(guard, a_change_of_level_takes_effect_at_the_next_command) {
    // One main window serves the whole test with no new login, so a level remembered from the
    // login or from the previous command would give the wrong answer after each change.
    win.run(command::addadmin);
    EXPECT_EQ(t.msg.last(), refused.first);
    setlevel("小王", "高级管理员");
    win.run(command::addadmin);
    ASSERT_EQ(opener.opened, std::vector<screen>{screen::manger});
    EXPECT_EQ(t.shared.curop, "添加管理员");
    setlevel("小王", "普通管理员");
    t.msg.clear();
    win.run(command::setff);
    EXPECT_EQ(t.msg.last(), refused.first);
    // The one screen is still the one from addadmin; the refused setff added none.
    EXPECT_EQ(opener.opened.size(), 1u);
}

TEST_F(guard, an_ordinary_account_sharing_a_senior_name_logs_in_with_its_own_ordinary_level) {
    // An older file can hold two accounts of one name; the level is the logged-in row's.
    t.exec("update 管理员 set 名字 = 'MaRy' where 名字 = '小王'");
    // The names now differ only in the case of letters, so MARY matches both rows and the password
    // alone decides: a belongs to the ordinary account.
    t.exec("update 管理员 set 名字 = 'mary' where 名字 = ?", {dbvalue(std::string(testdb::admin))});
    loadmadesk form(t.ctx());
    form.Text1 = {control{"MARY"}, control{"a"}};
    ASSERT_TRUE(form.qd_click());
    for (command c : guarded) {
        t.msg.clear();
        win.run(c);
        EXPECT_EQ(t.msg.last(), refused.first) << info(c).caption;
    }
    EXPECT_TRUE(opener.opened.empty());
    // The same typed name with the senior's password now picks the other row, which shows that the
    // refusals came from the row and not from the name.
    form.Text1[1].text = testdb::adminpw;
    ASSERT_TRUE(form.qd_click());
    win.run(command::addadmin);
    EXPECT_EQ(opener.opened, std::vector<screen>{screen::manger});
}

TEST_F(guard, a_level_that_cannot_be_read_opens_nothing) {
    t.logon(testdb::admin);
    // With the file moved away the level cannot be looked up, although the logged-in account is a
    // senior. The command must then stop with the store's message and not fall back on an earlier
    // level.
    std::filesystem::rename(t.db().file(), t.folder() / "away.mdb");
    win.run(command::restore);
    EXPECT_EQ(t.msg.last(), "找不到数据库文件 cd.mdb！！！");
    EXPECT_TRUE(opener.opened.empty());
    std::filesystem::rename(t.folder() / "away.mdb", t.db().file());
    // The same window works again once the file is back, so the failure left nothing behind.
    win.run(command::restore);
    EXPECT_EQ(opener.opened, std::vector<screen>{screen::restore});
}

}  // namespace
}  // namespace rentora::testing
