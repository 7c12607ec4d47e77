// An account changes its own passwords: the old login password is proven as
// the login proves it, the new ones are stored as hashes of the session's own
// row, all in one transaction, and the login and the lock then take them.
#include "admins/ownpassworddesk.h"

#include "faultvfs.h"
#include "fixture.h"

namespace rentora::testing {
namespace {

struct changecase {
    const char* what;
    std::array<const char*, 5> typed;  // old, new, new again, unlock, unlock again
    const char* says;
    bool saved;
    const char* loginwith;   // logs in afterwards
    const char* unlockwith;  // unlocks afterwards
};

const changecase cases[] = {
    {"wrong_old", {"secret1", "Fresh3", "Fresh3", "", ""}, "原登录密码错误！！！", false, "Secret1", "Lock1"},
    {"mismatch",
     {"Secret1", "Fresh3", "Fresh4", "", ""},
     "两次输入的新登录密码不一致！！！",
     false,
     "Secret1",
     "Lock1"},
    {"empty_new", {"Secret1", "", "", "Open4", "Open4"}, "新登录密码不能为空！！！", false, "Secret1", "Lock1"},
    {"unlock_mismatch",
     {"Secret1", "Fresh3", "Fresh3", "Open4", "open4"},
     "两次输入的新解屏密码不一致！！！",
     false,
     "Secret1",
     "Lock1"},
    {"unlock_unchanged", {"Secret1", "Fresh3", "Fresh3", "", ""}, "密码已修改！！！", true, "Fresh3", "Lock1"},
    {"unlock_changed", {"Secret1", "Fresh3", "Fresh3", "Open4", "Open4"}, "密码已修改！！！", true, "Fresh3", "Open4"},
    {"unlock_typed_once",
     {"Secret1", "Fresh3", "Fresh3", "Open4", ""},
     "两次输入的新解屏密码不一致！！！",
     false,
     "Secret1",
     "Lock1"},
};

void PrintTo(const changecase& c, std::ostream* os) { *os << c.what; }

class own : public mangertest {
protected:
    own() {
        db.exec("update 管理员 set 解屏密码 = ?", {dbvalue(hashpw("Lock1", db.db().cost()))});
        addadmin("小王", "Clerk2", "普通管理员", "Lock2");
    }
    // Logs in as `name` and fills the dialog of that session.
    bool change(const std::string& name, const std::string& pw, const std::array<const char*, 5>& typed,
                ownpassworddesk::hasher hash = {}) {
        EXPECT_TRUE(login(name, pw));
        db.msg.clear();
        ownpassworddesk dialog(db.ctx(), std::move(hash));
        for (int i = 0; i < 5; ++i) dialog.Text1[i].text = typed[i];
        return dialog.qd_click();
    }
};

class changes : public own, public ::testing::WithParamInterface<changecase> {};

TEST_P(changes, store_both_or_nothing_and_the_login_and_lock_take_what_was_stored) {
    const changecase& c = GetParam();
    const auto before = dumpstate(db);
    EXPECT_EQ(change(testdb::admin, testdb::adminpw, c.typed), c.saved);
    ASSERT_EQ(db.msg.texts(), std::vector<std::string>{c.says});
    EXPECT_EQ(db.msg.shown[0].second, icon::information);
    EXPECT_EQ(dumpstate(db) != before, c.saved);
    EXPECT_TRUE(column("密码", testdb::admin).starts_with("$argon2id$"));
    EXPECT_TRUE(column("解屏密码", testdb::admin).starts_with("$argon2id$"));

    EXPECT_TRUE(login(testdb::admin, c.loginwith));
    if (c.saved) {
        EXPECT_FALSE(login(testdb::admin, testdb::adminpw));
    }
    EXPECT_TRUE(unlocks(testdb::admin, c.unlockwith));
    if (std::string(c.unlockwith) != "Lock1") {
        EXPECT_FALSE(unlocks(testdb::admin, "Lock1"));
    }
    // The new login password does not unlock, and the other account is untouched.
    if (c.saved) {
        EXPECT_FALSE(unlocks(testdb::admin, c.loginwith));
    }
    EXPECT_TRUE(login("小王", "Clerk2"));
    EXPECT_TRUE(unlocks("小王", "Lock2"));
}

INSTANTIATE_TEST_SUITE_P(dialog, changes, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(own, the_account_is_the_session_row_whatever_name_it_goes_by) {
    ASSERT_TRUE(login("小王", "Clerk2"));
    // Renamed on the administrator screen after the login, and a stale name in the session.
    db.exec("update 管理员 set 名字 = '王二' where 名字 = '小王'");
    db.shared.curadmin = testdb::admin;
    ownpassworddesk dialog(db.ctx());
    dialog.Text1 = {control{"Clerk2"}, control{"Fresh3"}, control{"Fresh3"}, control{}, control{}};
    EXPECT_TRUE(dialog.qd_click());
    EXPECT_TRUE(login("王二", "Fresh3"));
    EXPECT_TRUE(login(testdb::admin, testdb::adminpw));
    // The old password of another account proves nothing.
    db.msg.clear();
    dialog.Text1[0].text = "Fresh3";
    EXPECT_FALSE(dialog.qd_click());
    EXPECT_EQ(db.msg.last(), "原登录密码错误！！！");
}

TEST_F(own, an_account_deleted_since_the_login_changes_nothing) {
    ASSERT_TRUE(login("小王", "Clerk2"));
    db.exec("delete from 管理员 where 名字 = '小王'");
    const auto before = dumpstate(db);
    ownpassworddesk dialog(db.ctx());
    dialog.Text1 = {control{"Clerk2"}, control{"Fresh3"}, control{"Fresh3"}, control{}, control{}};
    EXPECT_FALSE(dialog.qd_click());
    EXPECT_EQ(db.msg.last(), "找不到当前管理员的账户，密码没有修改！！！");
    EXPECT_EQ(dumpstate(db), before);
}

TEST_F(own, a_plain_old_password_of_an_older_file_is_checked_as_the_login_checks_it) {
    ASSERT_TRUE(login("小王", "Clerk2"));
    db.exec("update 管理员 set 密码 = 'Plain5' where 名字 = '小王'");
    ownpassworddesk dialog(db.ctx());
    dialog.Text1 = {control{"PLAIN5"}, control{"Fresh3"}, control{"Fresh3"}, control{}, control{}};
    EXPECT_TRUE(dialog.qd_click());
    EXPECT_TRUE(ishash(column("密码", "小王")));
    EXPECT_TRUE(login("小王", "Fresh3"));
}

// The same text gives the same stored value, so that runs can be compared.
std::string fixedhash(const std::string& typed) { return "$argon2id$fixed$" + typed; }

TEST_F(own, a_write_failing_anywhere_leaves_both_passwords_as_they_were) {
    ASSERT_TRUE(login("小王", "Clerk2"));
    const auto r = faultrun(db, [](context& ctx) {
        ownpassworddesk dialog(ctx, fixedhash);
        dialog.Text1 = {control{"Clerk2"}, control{"Fresh3"}, control{"Fresh3"}, control{"Open4"}, control{"Open4"}};
        dialog.qd_click();
    });
    EXPECT_TRUE(r.problems.empty()) << ::testing::PrintToString(r.problems);
    EXPECT_EQ(r.after, 1);
    EXPECT_GT(r.before, 0);
}

TEST_F(own, a_failed_write_is_reported_and_can_be_tried_again) {
    ASSERT_TRUE(login("小王", "Clerk2"));
    const auto before = dumpstate(db);
    ownpassworddesk dialog(db.ctx());
    dialog.Text1 = {control{"Clerk2"}, control{"Fresh3"}, control{"Fresh3"}, control{"Open4"}, control{"Open4"}};
    {
        faultvfs vfs;
        vfs.failafter(0);
        EXPECT_FALSE(dialog.qd_click());
        EXPECT_TRUE(vfs.tripped());
    }
    EXPECT_EQ(db.msg.last(), "数据库写入失败，本次操作没有保存任何内容！！！");
    EXPECT_EQ(dumpstate(db), before);
    EXPECT_EQ(dialog.Text1[1].text, "Fresh3");
    EXPECT_TRUE(dialog.qd_click());
    EXPECT_TRUE(login("小王", "Fresh3"));
    EXPECT_TRUE(unlocks("小王", "Open4"));
}

}  // namespace
}  // namespace rentora::testing
