// An imported file works with the program: its old plain passwords log in.
#include "shell/login.h"
#include "fixture.h"
#include "store/passwords.h"

using namespace importtest;

namespace {

bool login(shop& s, const std::string& name, const std::string& password) {
    rentora::loadmadesk form{s.db.ctx()};
    form.Text1[0].text = name;
    form.Text1[1].text = password;
    return form.qd_click();
}

TEST(import_login, an_old_plain_password_logs_in_on_the_imported_file_and_the_account_then_holds_hashes) {
    shop s;
    const auto report = s.run();
    EXPECT_EQ(report.plainpasswords, 2u);
    EXPECT_EQ(s.db.value("select 密码 from 管理员 where 名字 = '老板'"), "abc123");

    EXPECT_TRUE(login(s, "老板", "abc123"));
    EXPECT_EQ(s.db.shared.curadmin, "老板");
    const std::string pw = s.db.value("select 密码 from 管理员 where 名字 = '老板'");
    const std::string unlock = s.db.value("select 解屏密码 from 管理员 where 名字 = '老板'");
    EXPECT_TRUE(rentora::ishash(pw)) << pw;
    EXPECT_TRUE(rentora::verifyhash(pw, "abc123"));
    EXPECT_TRUE(rentora::verifyhash(unlock, "unlock9"));

    EXPECT_TRUE(login(s, "老板", "abc123"));
    EXPECT_FALSE(login(s, "老板", "abc1234"));
    // The other account keeps its old password until it logs in itself.
    EXPECT_EQ(s.db.value("select 密码 from 管理员 where 名字 = '小李'"), "");
}

}  // namespace
