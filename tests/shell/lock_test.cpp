#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "data/passwords.h"
#include "shell/lock.h"
#include "testdb.h"

namespace rentora {
namespace {

using testing::testdb;

class screenlock : public ::testing::Test {
protected:
    screenlock() { db.shared.curadmin = testdb::admin; }

    // Stores an unlock password for the logged-in account: a hash, a plain
    // value as older files hold it, or Null.
    void unlockpw(const std::optional<std::string>& value, bool hashed = true) {
        const dbvalue v = !value ? dbvalue() : dbvalue(hashed ? hashpw(*value, db.db().cost()) : *value);
        db.exec("update 管理员 set 解屏密码 = ? where 名字 = ?", {v, dbvalue(std::string(testdb::admin))});
    }

    bool attempt(const std::string& typed) {
        lock.Text1.text = typed;
        return lock.Command1_click();
    }

    testdb db;
    sp lock{db.ctx()};
};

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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        unlockpw(c.stored, c.hashed);
        db.msg.clear();
        EXPECT_EQ(attempt(c.typed), c.opens);
        if (c.opens) {
            EXPECT_TRUE(db.msg.shown.empty());
        } else {
            ASSERT_EQ(db.msg.shown.size(), 1u);
            EXPECT_EQ(db.msg.shown[0].first, "密码输入错误！！！");
            EXPECT_EQ(db.msg.shown[0].second, icon::question);
            EXPECT_EQ(lock.Text1.text, c.typed);
        }
    }
}

TEST_F(screenlock, every_wrong_attempt_is_told_and_the_right_one_still_opens) {
    unlockpw("Unlock9");
    EXPECT_FALSE(attempt("a"));
    EXPECT_FALSE(attempt("b"));
    EXPECT_FALSE(attempt("c"));
    EXPECT_EQ(db.msg.texts(), (std::vector<std::string>{"密码输入错误！！！", "密码输入错误！！！", "密码输入错误！！！"}));
    EXPECT_TRUE(attempt("Unlock9"));
}

TEST_F(screenlock, an_account_gone_since_the_login_opens_with_nothing) {
    unlockpw("");
    db.exec("delete from 管理员");
    for (const char* typed : {"", "Unlock9", testdb::adminpw}) {
        db.msg.clear();
        EXPECT_FALSE(attempt(typed)) << typed;
        EXPECT_EQ(db.msg.last(), "密码输入错误！！！");
    }
}

TEST_F(screenlock, a_store_failure_is_told_and_the_lock_stays_shut_and_usable) {
    unlockpw("Unlock9");
    const auto file = db.db().file();
    const auto aside = db.folder() / "aside";
    std::filesystem::rename(file, aside);
    EXPECT_FALSE(attempt("Unlock9"));
    ASSERT_EQ(db.msg.shown.size(), 1u);
    EXPECT_NE(db.msg.last().find("找不到数据库文件"), std::string::npos) << db.msg.last();
    std::filesystem::rename(aside, file);
    EXPECT_TRUE(attempt("Unlock9"));
}

}  // namespace
}  // namespace rentora
