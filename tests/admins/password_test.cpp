// The password fields through a modify: a field showing nothing but the mask,
// whole or partly erased, keeps the stored password; anything else becomes the
// new one. The login and the
// unlock check prove what was stored.
#include "admins/pwmask.h"
#include "fixture.h"

namespace rentora::testing {
namespace {

const std::string masked = pwmask;
// The mask with its last `n` characters erased.
std::string erased(std::size_t n) { return masked.substr(0, masked.size() - 3 * n); }

struct fieldcase {
    const char* what;
    std::string pwfield;      // what Text1(1) holds at the commit
    std::string unlockfield;  // what Text1(3) holds
    std::string loginwith;    // the password that logs in afterwards
    std::string unlockwith;   // the text that unlocks afterwards
};

const fieldcase cases[] = {
    {"unchanged", masked, masked, "Old-pw", "Old-un"},
    {"password_typed", "New-pw", masked, "New-pw", "Old-un"},
    {"unlock_typed", masked, "New-un", "Old-pw", "New-un"},
    {"both_emptied", "", "", "", ""},
    {"typed_after_the_mask", masked + "abc", "xyz" + masked, "abc", "xyz"},
    {"masklike_stars_are_a_password", "********", masked, "********", "Old-un"},
    {"partly_erased", erased(3), erased(7), "Old-pw", "Old-un"},
    {"erased_then_typed", erased(5) + "Q", masked, "Q", "Old-un"},
};

void PrintTo(const fieldcase& c, std::ostream* os) { *os << c.what; }

class masks : public mangertest, public ::testing::WithParamInterface<fieldcase> {};

TEST_P(masks, store_what_the_fields_say) {
    const fieldcase& c = GetParam();
    addadmin("小王", "Old-pw", "普通管理员", "Old-un");
    const std::string oldpw = column("密码", "小王"), oldun = column("解屏密码", "小王");
    mangerdesk m = open("修改管理员");
    m.txtselect[0].text = "小王";
    m.search_click();
    m.Text1[1].text = c.pwfield;
    m.Text1[3].text = c.unlockfield;
    m.qd_click();
    ASSERT_EQ(db.msg.last(), "修改成功！！！");

    const std::string pw = column("密码", "小王"), un = column("解屏密码", "小王");
    EXPECT_TRUE(ishash(pw));
    EXPECT_TRUE(ishash(un));
    // An untouched field keeps the very hash that was stored.
    EXPECT_EQ(pw == oldpw, c.loginwith == "Old-pw");
    EXPECT_EQ(un == oldun, c.unlockwith == "Old-un");

    EXPECT_TRUE(login("小王", c.loginwith));
    if (c.loginwith != "Old-pw") {
        EXPECT_FALSE(login("小王", "Old-pw"));
    }
    EXPECT_TRUE(unlocks("小王", c.unlockwith));
    if (c.unlockwith != "Old-un") {
        EXPECT_FALSE(unlocks("小王", "Old-un"));
    }
    // The login password does not unlock, nor the other way round.
    if (c.loginwith != c.unlockwith) {
        EXPECT_FALSE(unlocks("小王", c.loginwith));
        EXPECT_FALSE(login("小王", c.unlockwith));
    }
}

INSTANTIATE_TEST_SUITE_P(fields, masks, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(mangertest, an_untouched_mask_keeps_a_stored_null) {
    db.exec("insert into 管理员 (名字, 级别) values ('空白', '普通管理员')");
    mangerdesk m = open("修改管理员");
    m.txtselect[0].text = "空白";
    m.search_click();
    m.Text1[3].text = "un";
    m.qd_click();
    EXPECT_EQ(column("密码", "空白"), "<null>");
    EXPECT_TRUE(unlocks("空白", "un"));
}

TEST(typedpw, drops_only_the_mask_characters) {
    EXPECT_EQ(typedpw(pwmask), "");
    EXPECT_EQ(typedpw(std::string("a") + pwmask + "密码b"), "a密码b");
    EXPECT_EQ(typedpw("plain"), "plain");
    EXPECT_TRUE(ismask(pwmask));
    EXPECT_FALSE(ismask(std::string(pwmask) + "x"));
}

}  // namespace
}  // namespace rentora::testing
