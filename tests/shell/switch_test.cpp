// A change of administrator without a restart: the counter is emptied, nobody
// is logged in while the login is shown again, and the next account's level is
// the one that counts from its first command on.
#include <gtest/gtest.h>

#include "shell/login.h"
#include "shell/mainwindesk.h"
#include "store/passwords.h"
#include "testdb.h"

namespace rentora::testing {
namespace {

// Logs in as testdb::admin and adds a second account, 小王, whose lower level is refused some
// commands. The login shown again is played by a callback on the opener, so a test decides who
// answers it and can look at the state at that very moment.
class switching : public ::testing::Test {
protected:
    switching() {
        t.exec("insert into 管理员 (名字, 密码, 级别, 解屏密码) values ('小王', ?, '普通管理员', ?)",
               {dbvalue(hashpw("Clerk2", t.db().cost())), dbvalue(hashpw("Lock2", t.db().cost()))});
        loginas(testdb::admin, testdb::adminpw);
        win.loaded();
    }

    // The login shown again answers with this name and password.
    void nextlogin(const std::string& name, const std::string& pw) {
        // The name and password are captured by copy because the callback runs long after this
        // function has returned. It records the state before it logs in, so seen holds what stood
        // while nobody had answered yet.
        opener.login = [this, name, pw] {
            seen.push_back({t.shared.curadmin, win.status});
            return loginas(name, pw);
        };
    }
    // Goes through the real login form, so curadmin, adminrow and the message for a wrong password
    // come from the code the program uses.
    bool loginas(const std::string& name, const std::string& pw) {
        loadmadesk form(t.ctx());
        form.Text1[0].text = name;
        form.Text1[1].text = pw;
        return form.qd_click();
    }
    void fillcounter() {
        auto& c = win.counter;
        c.txtselect[0].text = "影片";
        c.txtselect[1].text = "客户";
        for (int i : counterform::filmfields) c.txtinfo[i].text = "x";
        c.Text1.text = "2026/12/22";
        c.lstinfo.items = {"演员"};
        // A selected row is set so that the reset to -1 can be told from a list that never had a
        // selection.
        c.lstinfo.selected = 0;
    }
    void expect_empty_counter() {
        const auto& c = win.counter;
        EXPECT_EQ(c.txtselect[0].text, "");
        EXPECT_EQ(c.txtselect[1].text, "");
        for (int i : counterform::filmfields) EXPECT_EQ(c.txtinfo[i].text, "") << i;
        EXPECT_EQ(c.Text1.text, "");
        EXPECT_TRUE(c.lstinfo.items.empty());
        EXPECT_EQ(c.lstinfo.selected, -1);
    }
    long long rowof(const std::string& name) {
        return std::stoll(t.value("select rowid from 管理员 where 名字 = ?", {dbvalue(name)}));
    }

    testdb t;
    recordingopener opener;
    mainwindesk win{t.ctx(), opener};
    std::vector<std::pair<std::string, std::string>> seen;  // curadmin and status while the login showed
};

TEST_F(switching, the_login_comes_back_over_an_empty_counter_and_names_the_next_administrator) {
    EXPECT_EQ(t.shared.adminrow, rowof(testdb::admin));
    fillcounter();
    nextlogin("小王", "Clerk2");
    win.run(command::switchadmin);
    EXPECT_EQ(opener.relogins, 1);
    // One pair means the login was shown once, and its two empty strings mean that administrator
    // and status line were cleared before it appeared, not after it was answered.
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::string>>{{"", ""}}));
    expect_empty_counter();
    EXPECT_EQ(t.shared.curadmin, "小王");
    EXPECT_EQ(t.shared.adminrow, rowof("小王"));
    EXPECT_EQ(win.status, "当前的管理员：小王");
    EXPECT_EQ(opener.quits, 0);
    EXPECT_TRUE(opener.opened.empty());
    EXPECT_TRUE(t.msg.shown.empty());
}

TEST_F(switching, the_new_account_level_counts_at_the_next_command) {
    // One change to the lower level and one back to the higher, so a level kept from the account
    // before would fail in either direction.
    const std::pair<const char*, const char*> shifts[] = {{"小王", "Clerk2"}, {testdb::admin, testdb::adminpw}};
    for (const auto& [name, pw] : shifts) {
        nextlogin(name, pw);
        win.run(command::switchadmin);
        // Cleared after the change and before the command, so what is found below comes from
        // addadmin alone.
        t.msg.clear();
        opener.opened.clear();
        win.run(command::addadmin);
        if (std::string(name) == "小王") {
            EXPECT_EQ(t.msg.last(), "对不起，您没有此权限！！！");
            EXPECT_TRUE(opener.opened.empty());
        } else {
            EXPECT_TRUE(t.msg.shown.empty());
            EXPECT_EQ(opener.opened, std::vector<screen>{screen::manger});
        }
    }
}

TEST_F(switching, a_wrong_password_on_the_login_shown_again_keeps_it_open_until_a_good_one) {
    int tries = 0;
    opener.login = [&] {
        // The login screen stays while its answers are wrong, as at start-up.
        while (!loginas("小王", ++tries < 3 ? "clerk2" : "Clerk2")) {
        }
        return true;
    };
    win.run(command::switchadmin);
    EXPECT_EQ(tries, 3);
    EXPECT_EQ(t.msg.texts(), (std::vector<std::string>{"没有此用户！！！", "没有此用户！！！"}));
    EXPECT_EQ(win.status, "当前的管理员：小王");
}

// When the login callback returns false the program quits, and the old administrator does not come
// back: name, row and status stay cleared, and the counter stays empty.
TEST_F(switching, leaving_the_login_shown_again_ends_the_program_with_nobody_logged_in) {
    fillcounter();
    opener.login = [] { return false; };
    win.run(command::switchadmin);
    EXPECT_EQ(opener.quits, 1);
    EXPECT_EQ(t.shared.curadmin, "");
    EXPECT_EQ(t.shared.adminrow, 0);
    EXPECT_EQ(win.status, "");
    expect_empty_counter();
}

// The change runs nested inside win.run(c), while that command's screen is still open. After the
// outer call returns, showing() must be empty, so the abandoned screen may not be left registered
// as open.
TEST_F(switching, from_an_open_screen_the_change_happens_and_the_screen_is_left_behind) {
    // Whatever screen is open when the change comes, the login is shown next.
    const command from[] = {command::querycd, command::querymember, command::intro, command::about};
    for (command c : from) {
        seen.clear();
        nextlogin("小王", "Clerk2");
        opener.during = [this](screen) {
            opener.during = nullptr;
            win.run(command::switchadmin);
        };
        win.run(c);
        EXPECT_EQ(seen.size(), 1u) << info(c).caption;
        EXPECT_EQ(t.shared.curadmin, "小王") << info(c).caption;
        EXPECT_EQ(win.status, "当前的管理员：小王");
        EXPECT_FALSE(win.showing().has_value());
        // Puts the first administrator back, or the curadmin check of the next round would pass on
        // what this round left.
        loginas(testdb::admin, testdb::adminpw);
    }
}

TEST_F(switching, the_lock_shown_lets_no_command_through) {
    nextlogin("小王", "Clerk2");
    fillcounter();
    opener.during = [this](screen s) {
        if (s != screen::sp) return;
        EXPECT_EQ(win.showing(), screen::sp);
        // Runs the whole command list while the lock is up, including quit, switchadmin and tblock
        // itself. Each must be dropped without a message, so sp remains the only screen recorded.
        for (const auto& i : commands()) win.run(i.id);
    };
    win.run(command::tblock);
    EXPECT_EQ(opener.opened, std::vector<screen>{screen::sp});
    EXPECT_EQ(opener.relogins, 0);
    EXPECT_EQ(opener.quits, 0);
    EXPECT_EQ(t.shared.curadmin, testdb::admin);
    EXPECT_EQ(win.counter.txtselect[0].text, "影片");
    EXPECT_EQ(win.status, "当前的管理员：店长");
    EXPECT_TRUE(t.msg.shown.empty());
    // Once the lock is open again, the commands run.
    win.run(command::switchadmin);
    // The same command was ignored a moment ago, so the block ends with the lock screen.
    EXPECT_EQ(opener.relogins, 1);
}

TEST_F(switching, no_command_runs_while_the_login_is_shown_again) {
    opener.login = [this] {
        // These run from inside the login callback, while curadmin is empty. The nested
        // switchadmin must not start a second login, which is why relogins stays at 1.
        win.run(command::addadmin);
        win.run(command::quit);
        win.run(command::switchadmin);
        return loginas("小王", "Clerk2");
    };
    win.run(command::switchadmin);
    EXPECT_EQ(opener.relogins, 1);
    EXPECT_TRUE(opener.opened.empty());
    EXPECT_EQ(opener.quits, 0);
    EXPECT_TRUE(t.msg.shown.empty());
}

// 小王 is refused addadmin in an earlier test; this command must open its screen for the same
// account without a message.
TEST_F(switching, the_password_item_is_open_to_every_level) {
    nextlogin("小王", "Clerk2");
    win.run(command::switchadmin);
    win.run(command::ownpassword);
    EXPECT_EQ(opener.opened, std::vector<screen>{screen::ownpassword});
    EXPECT_TRUE(t.msg.shown.empty());
}

}  // namespace
}  // namespace rentora::testing
