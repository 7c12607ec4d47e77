// The first login of an older account hashes what is still plain, and only that.
#include <gtest/gtest.h>

#include "shell/lock.h"
#include "shell/login.h"
#include "store/passwords.h"
#include "testdb.h"

using namespace rentora;
using rentora::testing::testdb;

namespace {

TEST(upgrade, an_unlock_password_that_is_already_a_hash_stays_as_it_is) {
    testdb t;
    const std::string unlock = hashpw("Lock", t.db().cost());
    t.exec("insert into 管理员 (名字, 密码, 级别, 解屏密码) values ('老李', 'Abc', '普通管理员', ?)",
           {dbvalue(unlock)});
    loadmadesk form(t.ctx());
    form.Text1 = {control{"老李"}, control{"abc"}};
    ASSERT_TRUE(form.qd_click());
    EXPECT_TRUE(verifyhash(t.value("select 密码 from 管理员 where 名字 = '老李'"), "abc"));
    EXPECT_EQ(t.value("select 解屏密码 from 管理员 where 名字 = '老李'"), unlock);
    // And the screen lock still opens with it.
    spdesk lock(t.ctx());
    lock.Text1.text = "Lock";
    EXPECT_TRUE(lock.Command1_click());
}

}  // namespace
