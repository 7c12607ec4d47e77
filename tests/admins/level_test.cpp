// The last senior administrator cannot be deleted or demoted.
#include "fixture.h"

namespace rentora::testing {
namespace {

const std::pair<std::string, icon> keepone{"至少要保留一个高级管理员！！！", icon::information};

TEST_F(mangertest, the_last_senior_cannot_be_deleted) {
    // An ordinary account does not count towards the rule, so 店长 is still the only senior although
    // two accounts exist.
    addadmin("小王", "a", "普通管理员", "b");
    mangerdesk m = open("删除管理员");
    m.txtselect[0].text = testdb::admin;
    const auto before = db.rows("select " + cols("管理员") + " from 管理员");
    m.qd_click();
    // Exactly one message: the refusal is not followed by a report of success.
    ASSERT_EQ(db.msg.shown.size(), 1u);
    EXPECT_EQ(db.msg.shown[0], keepone);
    EXPECT_EQ(db.rows("select " + cols("管理员") + " from 管理员"), before);
    // The screen goes on: an ordinary account is deleted as before.
    m.txtselect[0].text = "小王";
    m.qd_click();
    EXPECT_EQ(db.msg.last(), "删除成功！！！");
    EXPECT_EQ(db.count("管理员"), 1);
}

TEST_F(mangertest, the_last_senior_cannot_be_demoted_but_may_be_renamed) {
    mangerdesk m = open("修改管理员");
    m.txtselect[0].text = testdb::admin;
    m.search_click();
    // The last level is the senior one with a trailing space: levels are compared exactly, so it
    // counts as a demotion just like the ordinary and the empty level.
    for (const char* level : {"普通管理员", "", "高级管理员 "}) {
        db.msg.clear();
        m.Combo1.text = level;
        m.qd_click();
        ASSERT_EQ(db.msg.shown.size(), 1u) << level;
        EXPECT_EQ(db.msg.shown[0], keepone) << level;
        EXPECT_EQ(column("级别", testdb::admin), senior_level) << level;
    }
    // With the senior level put back, the same open screen commits; the rule guards the level, not
    // the name.
    m.Combo1.text = senior_level;
    m.Text1[0].text = "新店长";
    m.qd_click();
    EXPECT_EQ(db.msg.last(), "修改成功！！！");
    EXPECT_EQ(column("级别", "新店长"), senior_level);
}

TEST_F(mangertest, with_a_second_senior_either_may_go) {
    addadmin("小王", "a", "高级管理员", "b");
    mangerdesk m = open("修改管理员");
    m.txtselect[0].text = testdb::admin;
    m.search_click();
    m.Combo1.text = "普通管理员";
    m.qd_click();
    EXPECT_EQ(db.msg.last(), "修改成功！！！");
    // Now 小王 is the last one, and the only one who may go on.
    db.logon("小王");
    mangerdesk d = open("删除管理员");
    d.txtselect[0].text = "小王";
    d.qd_click();
    EXPECT_EQ(db.msg.shown.back(), keepone);
    // 店长 is an ordinary account by now, so deleting it leaves the one senior in place.
    d.txtselect[0].text = testdb::admin;
    d.qd_click();
    EXPECT_EQ(db.msg.last(), "删除成功！！！");
    EXPECT_EQ(db.rows("select 名字, 级别 from 管理员"), std::vector<std::string>{"小王|高级管理员"});
}

TEST_F(mangertest, an_ordinary_account_changes_freely_beside_the_last_senior) {
    addadmin("小王", "a", "普通管理员", "b");
    mangerdesk m = open("修改管理员");
    m.txtselect[0].text = "小王";
    m.search_click();
    // A level that is neither of the two usual ones is stored as typed, since the account was not
    // senior before.
    m.Combo1.text = "实习生";
    m.qd_click();
    EXPECT_EQ(db.msg.last(), "修改成功！！！");
    EXPECT_EQ(column("级别", "小王"), "实习生");
}

}  // namespace
}  // namespace rentora::testing
