// Names and passwords that the login could not take are refused before they are stored.
#include "admins/pwmask.h"
#include "fixture.h"
#include "store/passwords.h"

namespace rentora::testing {
namespace {

// Lists texts that cannot be typed at the login, each with the reason untypable gives, and uses
// the list twice: on the function alone, then through each checked field of the add screen. The
// screen puts the field's name before the reason and must store nothing. Names have one rule more
// than passwords: blanks alone are refused.
const struct {
    // A std::string, since one row holds a NUL byte and needs its length given: 王 takes three
    // bytes and the NUL is the fourth.
    std::string text;
    const char* why;
} untypables[] = {
    {"王\n小明", "含有换行符"},
    {"王小明\r", "含有换行符"},
    {std::string("王\0明", 4), "含有控制字符"},
    {"王\t明", "含有控制字符"},
    {"\x7f", "含有控制字符"},
    {"\xff\xfe", "不是有效的 UTF-8 文字"},
    {"王\xe5\xb0", "不是有效的 UTF-8 文字"},        // a cut sequence
    {"\xc0\xaf", "不是有效的 UTF-8 文字"},          // an overlong slash
    {"\xed\xa0\x80", "不是有效的 UTF-8 文字"},      // a surrogate
    {"\xf4\x90\x80\x80", "不是有效的 UTF-8 文字"},  // beyond U+10FFFF
};

TEST(typable, what_the_login_cannot_take_is_named) {
    for (const auto& c : untypables) {
        EXPECT_EQ(untypable(c.text, true), c.why) << c.text;
        EXPECT_EQ(untypable(c.text, false), c.why) << c.text;
    }
    // E3 80 80 is the ideographic space U+3000, which counts as a blank like the ASCII one.
    for (const char* blanks : {" ", "   ", "\xE3\x80\x80", " \xE3\x80\x80 "}) {
        EXPECT_EQ(untypable(blanks, true), "只有空格") << blanks;
        EXPECT_EQ(untypable(blanks, false), "") << "a password of blanks can be typed";
    }
    // Blanks around other text pass, and so does an empty name: emptiness is not reported here.
    for (const char* fine : {"王小明", " 王 ", "Ab1!", "\xF0\x9F\x98\x80", "é", ""}) {
        EXPECT_EQ(untypable(fine, true), "") << fine;
    }
}

TEST_F(mangertest, the_screen_refuses_a_name_or_password_the_login_cannot_take) {
    for (const auto& c : untypables) {
        for (int field : {0, 1, 3}) {
            db.msg.clear();
            mangerdesk m = open("添加管理员");
            m.Text1 = {control{"新人"}, control{"pw"}, control{}, control{"pw"}};
            m.Combo1.text = "普通管理员";
            // Spoils one field of an otherwise complete form, so the single message expected must
            // be about that field.
            m.Text1[field].text = c.text;
            const auto before = db.rows("select " + cols("管理员") + " from 管理员");
            m.qd_click();
            const char* what = field == 0 ? "管理员名字" : field == 1 ? "密码" : "解屏密码";
            EXPECT_EQ(db.msg.texts(), std::vector<std::string>{std::string(what) + c.why + "，登录时无法输入！！！"})
                << field << " " << c.text;
            EXPECT_EQ(db.rows("select " + cols("管理员") + " from 管理员"), before);
        }
    }
    // A name of blanks only, on add and on modify; a password kept behind its mask is not looked at.
    mangerdesk add = open("添加管理员");
    add.Text1 = {control{"\xE3\x80\x80 "}, control{"pw"}, control{}, control{"pw"}};
    add.Combo1.text = "普通管理员";
    add.qd_click();
    EXPECT_EQ(db.msg.last(), "管理员名字只有空格，登录时无法输入！！！");
    db.exec("update 管理员 set 密码 = 'old\nline'");
    mangerdesk modify = open("修改管理员");
    modify.txtselect[0].text = testdb::admin;
    modify.search_click();
    modify.Text1[0].text = "  ";
    modify.qd_click();
    EXPECT_EQ(db.msg.last(), "管理员名字只有空格，登录时无法输入！！！");
    // Counts the rows still under the old name: the refused rename stored nothing.
    EXPECT_EQ(column("count(*)", testdb::admin), "1");
    modify.Text1[0].text = "新店长";
    modify.qd_click();
    EXPECT_EQ(db.msg.last(), "修改成功！！！");
    // The old password still has its line break, so the check did not reach it and the commit did
    // not rewrite it.
    EXPECT_EQ(column("密码", "新店长"), "old\nline");
}

}  // namespace
}  // namespace rentora::testing
