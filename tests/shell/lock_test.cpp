/*
 * Tests the lock screen by setting its password field and pressing its buttons in code, against a
 * real database file. Each attempt is checked against the unlock password stored for the account
 * that logged in, which is found by its row and not by its name. A failed attempt leaves a message
 * and makes the button for ending the program available. If the account's row is gone, a senior
 * administrator's unlock password is accepted instead. A wrong password and a store failure both
 * leave the screen ready for another try.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "shell/lock.h"
#include "store/passwords.h"
#include "testdb.h"

namespace rentora {
namespace {

using testing::testdb;

// The database is declared before the lock because the lock is built from its context and members
// are made in that order. The login comes in the constructor's body, when both exist.
class screenlock : public ::testing::Test {
protected:
    screenlock() { db.logon(testdb::admin); }

    // Stores an unlock password for the logged-in account: a hash, a plain
    // value as older files hold it, or Null.
    void unlockpw(const std::optional<std::string>& value, bool hashed = true) {
        // Without a value the parameter becomes Null and the hashed flag has no effect.
        const dbvalue v = !value ? dbvalue() : dbvalue(hashed ? hashpw(*value, db.db().cost()) : *value);
        db.exec("update 管理员 set 解屏密码 = ? where 名字 = ?", {v, dbvalue(std::string(testdb::admin))});
    }

    bool attempt(const std::string& typed) {
        lock.Text1.text = typed;
        return lock.Command1_click();
    }

    testdb db;
    spdesk lock{db.ctx()};
};

// One row of the table: what is stored and in which form, what is typed, and whether that opens
// the lock.
struct lockcase {
    const char* what;
    std::optional<std::string> stored;
    bool hashed;
    std::string typed;
    bool opens;
};

TEST_F(screenlock, it_opens_only_on_the_exact_unlock_password) {
    const lockcase cases[] = {
        {"the right password", "Unlock9", true, "Unlock9", true},
        {"a wrong one", "Unlock9", true, "Unlock8", false},
        {"letter case only", "Unlock9", true, "unlock9", false},
        {"the login password", "Unlock9", true, testdb::adminpw, false},
        {"a trailing blank", "Unlock9", true, "Unlock9 ", false},
        {"an empty unlock password, empty field", "", true, "", true},
        {"an empty unlock password, something typed", "", true, "x", false},
        {"a plain value of an older file", "Unlock9", false, "Unlock9", true},
        {"a plain value, other case", "Unlock9", false, "UNLOCK9", false},
        {"a Null unlock password, empty field", std::nullopt, false, "", false},
    };
    // Two rows differ in what an empty field does: a stored hash of the empty password is opened
    // by it, while Null is opened by nothing, not even an empty field.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        unlockpw(c.stored, c.hashed);
        db.msg.clear();
        EXPECT_EQ(attempt(c.typed), c.opens);
        if (c.opens) {
            EXPECT_TRUE(db.msg.shown.empty());
        } else {
            // This has to stop the test, because the next lines read the first message and there
            // may be none.
            ASSERT_EQ(db.msg.shown.size(), 1u);
            EXPECT_EQ(db.msg.shown[0].first, "密码输入错误！！！");
            EXPECT_EQ(db.msg.shown[0].second, icon::question);
            // The typed text stays in the field after a failure.
            EXPECT_EQ(lock.Text1.text, c.typed);
        }
    }
}

TEST_F(screenlock, every_wrong_attempt_is_told_and_the_right_one_still_opens) {
    unlockpw("Unlock9");
    EXPECT_FALSE(attempt("a"));
    EXPECT_FALSE(attempt("b"));
    EXPECT_FALSE(attempt("c"));
    EXPECT_EQ(db.msg.texts(),
              (std::vector<std::string>{"密码输入错误！！！", "密码输入错误！！！", "密码输入错误！！！"}));
    EXPECT_TRUE(attempt("Unlock9"));
}

TEST_F(screenlock, it_follows_the_account_row_through_a_rename_and_past_a_namesake) {
    unlockpw("Unlock9");
    // The namesake is given an ordinary level and an unlock password of its own, so a lookup by
    // name could find either row.
    db.exec("insert into 管理员 (名字, 密码, 级别, 解屏密码) values (?, ?, '普通管理员', ?)",
            {dbvalue(std::string(testdb::admin)), dbvalue(hashpw("x", db.db().cost())),
             dbvalue(hashpw("Other", db.db().cost()))});
    EXPECT_FALSE(attempt("Other")) << "a namesake's unlock password does not open another account's lock";
    // The rename goes by row number, because the name alone would change both accounts.
    db.exec("update 管理员 set 名字 = '老店长' where rowid = ?", {dbvalue(db.shared.adminrow)});
    EXPECT_TRUE(attempt("Unlock9"));
}

TEST_F(screenlock, when_the_account_is_gone_it_says_so_and_a_senior_unlock_password_opens_it) {
    db.exec("insert into 管理员 (名字, 密码, 级别, 解屏密码) values ('小王', ?, '普通管理员', ?)",
            {dbvalue(hashpw("x", db.db().cost())), dbvalue(hashpw("Junior", db.db().cost()))});
    db.exec("insert into 管理员 (名字, 密码, 级别, 解屏密码) values ('老李', ?, '高级管理员', ?)",
            {dbvalue(hashpw("x", db.db().cost())), dbvalue(hashpw("Senior2", db.db().cost()))});
    db.exec("delete from 管理员 where rowid = ?", {dbvalue(db.shared.adminrow)});
    const std::string gone = "登录的管理员账户已经不存在，请输入一位高级管理员的解锁密码，或者结束程序！！！";
    // None of these may open the lock: an empty field, the unlock password of an ordinary
    // administrator, the login password of the deleted account, and the senior's unlock password
    // in the wrong case.
    for (const char* typed : {"", "Junior", testdb::adminpw, "senior2"}) {
        db.msg.clear();
        EXPECT_FALSE(attempt(typed)) << typed;
        EXPECT_EQ(db.msg.last(), gone) << typed;
        EXPECT_TRUE(lock.Command2.visible);
        EXPECT_TRUE(lock.Command2_click());
    }
    db.msg.clear();
    EXPECT_TRUE(attempt("Senior2"));
    EXPECT_TRUE(db.msg.shown.empty());
}

TEST_F(screenlock, the_program_may_be_ended_from_the_lock_once_an_attempt_has_failed) {
    unlockpw("Unlock9");
    EXPECT_FALSE(lock.Command2.visible);
    // The button refuses to act while it is hidden, so calling its handler directly does not end
    // the program before a failed attempt.
    EXPECT_FALSE(lock.Command2_click());
    EXPECT_FALSE(attempt("forgotten"));
    EXPECT_TRUE(lock.Command2.visible);
    EXPECT_TRUE(lock.Command2_click());
}

TEST_F(screenlock, a_store_failure_is_told_and_the_lock_stays_shut_and_usable) {
    unlockpw("Unlock9");
    const auto file = db.db().file();
    const auto aside = db.folder() / "aside";
    std::filesystem::rename(file, aside);
    // The password is the right one, so the failure can only come from the missing file; the same
    // password opens the lock once the file is back.
    EXPECT_FALSE(attempt("Unlock9"));
    ASSERT_EQ(db.msg.shown.size(), 1u);
    EXPECT_NE(db.msg.last().find("找不到数据库文件"), std::string::npos) << db.msg.last();
    std::filesystem::rename(aside, file);
    EXPECT_TRUE(attempt("Unlock9"));
}

}  // namespace
}  // namespace rentora
