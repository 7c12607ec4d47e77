/*
 * Drives userdesk through the operations that the shared curop can name. The operation is set
 * before load(), which shapes the controls, and it is read once more when qd_click() commits. The
 * tests therefore check the form after load and the rows of 客户 after a click. Each case has its
 * own database, so no row or message carries over.
 */
#include <gtest/gtest.h>

#include "members/userdesk.h"
#include "testdb.h"

using namespace rentora;
using rentora::testing::cols;
using rentora::testing::testdb;

namespace {

struct modecase {
    const char* curop;
    const char* caption;
    bool searchlocked;
    std::uint32_t searchback;
    std::uint32_t fieldback;
    bool qdshown;
};

// The leading spaces belong to the expected captions. Add mode is the one case that locks the
// search controls, and a lookup is the one that hides qd.
const modecase modes[] = {
    {"添加新会员", "       添加", true, colour::menu, colour::window, true},
    {"修改会员", "       修改", false, colour::white, colour::window, true},
    {"删除会员", "       删除", false, colour::white, colour::menu, true},
    {"查询会员", "       确定", false, colour::white, colour::menu, false},
    // Any other operation leaves the design state.
    {"光盘查询", "       确定", false, colour::window, colour::window, true},
    {"", "       确定", false, colour::window, colour::window, true},
};

TEST(usermodes, each_operation_sets_up_its_controls) {
    for (const auto& m : modes) {
        SCOPED_TRACE(m.curop);
        testdb t;
        t.shared.curop = m.curop;
        userdesk s(t.ctx());
        s.load();
        const auto& f = s.form();
        EXPECT_EQ(f.qd.text, m.caption);
        EXPECT_EQ(f.qd.visible, m.qdshown);
        EXPECT_EQ(f.txtselect.locked, m.searchlocked);
        EXPECT_EQ(f.comsel.locked, m.searchlocked);
        EXPECT_EQ(f.txtselect.back, m.searchback);
        EXPECT_EQ(f.comsel.back, m.searchback);
        for (const auto& field : f.Text1) {
            EXPECT_EQ(field.back, m.fieldback);
            EXPECT_FALSE(field.locked);  // a shaded field stays editable
        }
        EXPECT_EQ(f.comsel.text, "客户姓名");
        EXPECT_EQ(f.comsel.items, (std::vector<std::string>{"客户姓名", "客户号"}));
        EXPECT_EQ(f.Label2.text, "      返回");
    }
}

// The form holds the stored number 1 with a different name, so a wrong commit would show: a modify
// as 李四, a delete as no row, an add as a second row.
TEST(usermodes, lookup_and_unknown_operations_commit_nothing) {
    for (const char* curop : {"查询会员", "光盘查询", "修改管理员"}) {
        SCOPED_TRACE(curop);
        testdb t;
        t.exec("insert into 客户 (客户号, 客户姓名, 电话, \"OICQ\", \"Email\") values ('1', '张三', '', '', '')");
        t.shared.curop = curop;
        userdesk s(t.ctx());
        s.load();
        s.form().Text1[0].text = "1";
        s.form().Text1[1].text = "李四";
        s.qd_click();
        EXPECT_TRUE(t.msg.shown.empty());
        EXPECT_EQ(t.rows("select " + cols("客户") + " from 客户"), (std::vector<std::string>{"1|张三|||"}));
    }
}

// The desk is loaded for a lookup, so no number is suggested and the test types one itself.
// Changing curop afterwards, without another load(), must be enough to turn the click into an add.
TEST(usermodes, every_commit_reads_the_operation_again) {
    testdb t;
    t.shared.curop = "查询会员";
    userdesk s(t.ctx());
    s.load();
    t.shared.curop = "添加新会员";
    s.form().Text1[0].text = "5";
    s.form().Text1[1].text = "王五";
    s.qd_click();
    EXPECT_EQ(t.msg.last(), "用户注册成功！！！");
    EXPECT_EQ(t.count("客户"), 1);
}

// In add mode load() has already suggested number 1 for the empty table. With a name typed as
// well, the form has a row to save, so the count of 0 shows that closing discarded it.
TEST(usermodes, label2_closes_without_saving) {
    testdb t;
    t.shared.curop = "添加新会员";
    userdesk s(t.ctx());
    s.load();
    s.form().Text1[1].text = "张三";
    s.label2_click();
    EXPECT_TRUE(s.closed());
    EXPECT_TRUE(t.msg.shown.empty());
    EXPECT_EQ(t.count("客户"), 0);
}

}  // namespace
