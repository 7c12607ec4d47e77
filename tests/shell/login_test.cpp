/*
 * Tests the login form by filling its two fields and pressing its button or Enter. A login matches
 * name and password against the rows of the file and then records the matching row's stored name
 * and number in the shared session, which a failed attempt leaves alone. An account whose
 * passwords are still plain text has them replaced by hashes at its first successful login. The
 * later tests make writes fail during that upgrade, store Null passwords, and take the database
 * away, to see that the login's answer and the file stay consistent.
 */
#include <gtest/gtest.h>

#include "faultvfs.h"
#include "shell/login.h"
#include "store/passwords.h"
#include "testdb.h"

using namespace rentora;
using rentora::testing::testdb;

namespace {

// The form is built from the context of the database, so the database has to be declared first.
class login : public ::testing::Test {
protected:
    bool attempt(const std::string& name, const std::string& password) {
        form.Text1[0].text = name;
        form.Text1[1].text = password;
        return form.qd_click();
    }
    testdb t;
    loadmadesk form{t.ctx()};
};

TEST_F(login, the_right_name_and_password_log_in_and_name_the_administrator_as_stored) {
    EXPECT_TRUE(attempt("店长", "Secret1"));
    EXPECT_EQ(t.shared.curadmin, "店长");
    EXPECT_EQ(form.status(), "当前的管理员：店长");
    EXPECT_TRUE(t.msg.shown.empty());
}

TEST_F(login, a_wrong_password_or_name_says_there_is_no_such_user_and_keeps_the_fields) {
    // Each pair misses by one thing: letter case in the password, a blank after the password or
    // after the name, an empty password, an unknown name. The message is the same for all, so it
    // does not tell which part was wrong.
    const std::pair<const char*, const char*> cases[] = {
        {"店长", "secret1"}, {"店长", "Secret1 "}, {"店长", ""}, {"无人", "Secret1"}, {"", ""}, {"店长 ", "Secret1"}};
    for (const auto& [name, pw] : cases) {
        t.msg.clear();
        EXPECT_FALSE(attempt(name, pw)) << name << "/" << pw;
        ASSERT_EQ(t.msg.shown.size(), 1u);
        EXPECT_EQ(t.msg.shown[0].first, "没有此用户！！！");
        EXPECT_EQ(t.msg.shown[0].second, icon::information);
        EXPECT_EQ(form.Text1[0].text, name);
        EXPECT_EQ(form.Text1[1].text, pw);
        EXPECT_EQ(t.shared.curadmin, "");
    }
    // Any number of tries.
    EXPECT_TRUE(attempt("店长", "Secret1"));
}

TEST_F(login, the_name_ignores_the_case_of_latin_letters_and_curadmin_is_the_stored_name) {
    t.exec("insert into 管理员 (名字, 密码, 级别, 解屏密码) values ('Mary', ?, '普通管理员', ?)",
           {dbvalue(hashpw("Pw", t.db().cost())), dbvalue(hashpw("Un", t.db().cost()))});
    EXPECT_TRUE(attempt("MARY", "Pw"));
    EXPECT_EQ(t.shared.curadmin, "Mary");
    // Only the name ignores case; the password pw does not match the hash of Pw.
    EXPECT_FALSE(attempt("mary", "pw"));
}

TEST_F(login, enter_in_either_field_logs_in_and_other_keys_do_not) {
    form.Text1[0].text = "店长";
    form.Text1[1].text = "Secret1";
    EXPECT_FALSE(form.keypress(1, U'a'));
    EXPECT_TRUE(t.msg.shown.empty());
    EXPECT_TRUE(form.keypress(0, U'\r'));
    // Cleared so that the next Enter has to log in by itself; otherwise the name left by the first
    // would satisfy the check below.
    t.shared.curadmin.clear();
    EXPECT_TRUE(form.keypress(1, U'\r'));
    EXPECT_EQ(t.shared.curadmin, "店长");
}

TEST_F(login, a_plain_password_of_an_older_file_is_checked_by_the_case_rule_then_hashed) {
    t.exec("insert into 管理员 (名字, 密码, 级别, 解屏密码) values ('老王', 'Abc', '普通管理员', 'Lock')");
    // The typed abd differs from Abc in a letter and not only in case, so it fails even under the
    // loose rule for plain passwords.
    EXPECT_FALSE(attempt("老王", "abd"));
    EXPECT_EQ(t.value("select 密码 from 管理员 where 名字 = '老王'"), "Abc") << "a failed login changes nothing";
    EXPECT_TRUE(attempt("老王", "aBC"));
    const std::string login_hash = t.value("select 密码 from 管理员 where 名字 = '老王'");
    const std::string unlock_hash = t.value("select 解屏密码 from 管理员 where 名字 = '老王'");
    // The hash is made from what was typed, aBC, and not from the stored Abc. That is why abc,
    // which the loose rule would have accepted before, is refused below.
    EXPECT_TRUE(verifyhash(login_hash, "aBC"));
    EXPECT_TRUE(verifyhash(unlock_hash, "Lock")) << "the unlock password keeps its value as a hash";
    EXPECT_FALSE(verifyhash(unlock_hash, "lock"));
    // From now on the password is exact.
    EXPECT_FALSE(attempt("老王", "abc"));
    EXPECT_TRUE(attempt("老王", "aBC"));
}

TEST_F(login, the_session_is_the_row_that_matched_when_accounts_share_a_name) {
    t.exec("insert into 管理员 (名字, 密码, 级别, 解屏密码) values ('店长', ?, '普通管理员', '')",
           {dbvalue(hashpw("Other", t.db().cost()))});
    // Names cannot tell the two rows apart here, but each level occurs once, so the level finds
    // each row's number.
    const long long senior = std::stoll(t.value("select rowid from 管理员 where 级别 = '高级管理员'"));
    const long long ordinary = std::stoll(t.value("select rowid from 管理员 where 级别 = '普通管理员'"));
    EXPECT_TRUE(attempt("店长", "Other"));
    EXPECT_EQ(t.shared.adminrow, ordinary);
    EXPECT_TRUE(attempt("店长", "Secret1"));
    EXPECT_EQ(t.shared.adminrow, senior);
    // Zero stands for no session, so a failed login that still set a row would show.
    t.shared.adminrow = 0;
    EXPECT_FALSE(attempt("店长", "Nothing"));
    EXPECT_EQ(t.shared.adminrow, 0);
}

TEST(login_failures, an_older_account_logs_in_at_every_failing_write_and_its_upgrade_is_whole_or_not_at_all) {
    // Hashes have random salts, so the state after is told by its shape: both
    // passwords plain as before, or both hashes of the same passwords.
    testdb t;
    t.exec("insert into 管理员 (名字, 密码, 级别, 解屏密码) values ('老王', 'Abc', '普通管理员', 'Lock')");
    const auto pristine = t.folder() / "pristine.mdb";
    std::filesystem::copy_file(t.db().file(), pristine);
    rentora::testing::faultvfs vfs;
    int before = 0, after = 0;
    // Round n lets n writes through and fails after them: round 0 fails at the first write, round
    // 1 at the second, and so on. The loop ends with the first round in which no failure was
    // reached, so every write of the login has had its turn.
    for (long n = 0;; ++n) {
        // A journal left by the failed round must go before the file is replaced, or SQLite could
        // roll its old pages back into the fresh copy.
        std::filesystem::remove(t.folder() / "cd.mdb-journal");
        std::filesystem::copy_file(pristine, t.db().file(), std::filesystem::copy_options::overwrite_existing);
        t.msg.clear();
        t.shared.curadmin.clear();
        loadmadesk form(t.ctx());
        form.Text1 = {control{"老王"}, control{"abc"}};
        vfs.failafter(n);
        const bool in = form.qd_click();
        const bool tripped = vfs.tripped();
        // Faults are switched off before the file is examined, so that the checks below are not
        // made to fail themselves.
        vfs.failafter(-1);
        ASSERT_TRUE(rentora::testing::integrity_ok(t)) << n;
        EXPECT_TRUE(in) << n << ": the right password logs in whether or not the upgrade was saved";
        EXPECT_EQ(t.shared.curadmin, "老王") << n;
        EXPECT_TRUE(t.msg.shown.empty()) << n;
        const auto row = t.rows("select 密码, 解屏密码 from 管理员 where 名字 = '老王'");
        ASSERT_EQ(row.size(), 1u);
        // The two columns come back joined by a bar: for Abc|Lock the bar is at position 3, which
        // gives Abc before it and Lock from position 4 on.
        const auto bar = row[0].find('|');
        const std::string login = row[0].substr(0, bar), unlock = row[0].substr(bar + 1);
        if (login == "Abc" && unlock == "Lock") {
            ++before;
        } else {
            ++after;
            // A row with only one of the two passwords changed also ends up here, and it fails
            // because both must verify as hashes.
            EXPECT_TRUE(verifyhash(login, "abc") && verifyhash(unlock, "Lock")) << n << ": " << row[0];
        }
        if (!tripped) break;
    }
    EXPECT_GT(before, 0);
    // Exactly one round saved the upgrade, while the others left the account as it was; the line
    // above makes sure that at least one round did so.
    EXPECT_EQ(after, 1);
}

TEST(login_failures, an_older_account_whose_upgrade_cannot_be_written_is_upgraded_at_a_later_login) {
    testdb t;
    t.exec("insert into 管理员 (名字, 密码, 级别, 解屏密码) values ('老王', 'Abc', '普通管理员', 'Lock')");
    loadmadesk form(t.ctx());
    form.Text1 = {control{"老王"}, control{"abc"}};
    {
        // The faults last only as long as this block, so the second login below writes normally.
        rentora::testing::faultvfs refusing;
        refusing.failafter(0);
        EXPECT_TRUE(form.qd_click());
        // Shows that a write was really attempted and refused; without this the test could pass
        // although no upgrade had been tried.
        EXPECT_TRUE(refusing.tripped());
    }
    EXPECT_EQ(t.value("select 密码 from 管理员 where 名字 = '老王'"), "Abc");
    EXPECT_TRUE(form.qd_click());
    EXPECT_TRUE(verifyhash(t.value("select 密码 from 管理员 where 名字 = '老王'"), "abc"));
}

TEST(login_failures, a_null_login_password_of_an_older_account_lets_nobody_in) {
    testdb t;
    t.exec("insert into 管理员 (名字, 密码, 级别, 解屏密码) values ('老王', Null, '高级管理员', Null)");
    t.shared.adminrow = 0;  // nobody has logged in yet
    loadmadesk form(t.ctx());
    // The empty field is the nearest match to Null, so this fails if a missing password is read as
    // an empty one.
    form.Text1 = {control{"老王"}, control{""}};
    EXPECT_FALSE(form.qd_click());
    EXPECT_EQ(t.msg.last(), "没有此用户！！！");
    EXPECT_EQ(t.shared.adminrow, 0);
}

TEST(login_failures, a_null_unlock_password_of_an_older_account_stays_null_after_the_upgrade) {
    testdb t;
    t.exec("insert into 管理员 (名字, 密码, 级别, 解屏密码) values ('老王', 'Abc', '普通管理员', Null)");
    loadmadesk form(t.ctx());
    form.Text1 = {control{"老王"}, control{"abc"}};
    EXPECT_TRUE(form.qd_click());
    EXPECT_TRUE(verifyhash(t.value("select 密码 from 管理员 where 名字 = '老王'"), "abc"));
    // Null must not turn into the hash of an empty string, because the lock screen opens on an
    // empty field when such a hash is stored. The helper shows Null as this marker, which keeps it
    // apart from an empty text.
    EXPECT_EQ(t.value("select 解屏密码 from 管理员 where 名字 = '老王'"), "<null>");
}

TEST(login_failures, a_database_that_cannot_be_opened_is_explained_and_the_screen_stays) {
    testdb t;
    // A second store on the same folder with another password; the context around it keeps the
    // shared session and message record of the first, so the results can be read there.
    store wrong(t.folder(), "xx", pwcost::minimum());
    context ctx{wrong, t.shared, t.msg, t.clock, t.folders};
    loadmadesk form(ctx);
    form.Text1[0].text = "店长";
    form.Text1[1].text = "Secret1";
    EXPECT_FALSE(form.qd_click());
    EXPECT_EQ(t.msg.last(), "数据库密码错误，无法打开 cd.mdb！！！");
    std::filesystem::remove(t.db().file());
    t.msg.clear();
    // This form uses the store with the right password, so the missing file is the only cause left
    // for the failure.
    loadmadesk missing(t.ctx());
    missing.Text1 = form.Text1;
    EXPECT_FALSE(missing.qd_click());
    EXPECT_EQ(t.msg.last(), "找不到数据库文件 cd.mdb！！！");
    EXPECT_EQ(t.shared.curadmin, "");
}

}  // namespace
