/*
 * Drives the member screen through its commit button, against a small database, and checks the
 * messages, the stored rows and the fields left on the form. The mode is a text in the shared
 * state, set before the screen is built and loaded; the same click then adds, modifies or deletes.
 * The later tests make the store fail during a commit, which must leave the table as it was and
 * must not be reported as success.
 */
#include <gtest/gtest.h>

#include <array>

#include "faultvfs.h"
#include "members/userdesk.h"
#include "testdb.h"

using namespace rentora;
using rentora::testing::cols;
using rentora::testing::testdb;

namespace {

using fields = std::array<const char*, 5>;
using shown = std::vector<std::pair<std::string, icon>>;

// Two members on file; each case commits five fields in one mode.
struct commitcase {
    const char* why;
    const char* curop;
    // In column order: 客户号, 客户姓名, 电话, OICQ, Email.
    fields typed;
    // The whole list in order; an empty one means the commit must stop without a word.
    shown messages;
    std::vector<std::string> rows;  // 客户 afterwards, in row order
    bool emptied;                   // the five fields are empty afterwards
};

// Has to stand above cases, which copies it while being built: objects of one source file are
// initialized in the order they are defined.
const std::vector<std::string> start = {"1|张三|111|222|a@b", "2|O'Brien|||"};

// Adding refuses a number or a name already on file, and compares names without regard to case, as
// o'brien shows. Modifying checks neither: member 2 may become a second 张三. Its empty fields
// overwrite too, and the form stays filled, while adding and deleting empty it.
const commitcase cases[] = {
    {"add: number missing",
     "添加新会员",
     {"", "李四", "", "", ""},
     {{"请输入会员号或姓名！！！", icon::question}},
     start,
     false},
    {"add: name missing",
     "添加新会员",
     {"3", "", "", "", ""},
     {{"请输入会员号或姓名！！！", icon::question}},
     start,
     false},
    {"add: name on file, number new",
     "添加新会员",
     {"3", "张三", "", "", ""},
     {{"此用户已注册！！！", icon::information}},
     start,
     false},
    {"add: apostrophe name on file",
     "添加新会员",
     {"3", "o'brien", "", "", ""},
     {{"此用户已注册！！！", icon::information}},
     start,
     false},
    {"add: number on file, name new",
     "添加新会员",
     {"1", "李四", "", "", ""},
     {{"此会员号已存在！！！", icon::information}},
     start,
     false},
    {"add: registered",
     "添加新会员",
     {"3", "李'四", "333", "", "x@y"},
     {{"用户注册成功！！！", icon::information}},
     {start[0], start[1], "3|李'四|333||x@y"},
     true},
    {"modify: no number, no message", "修改会员", {"", "李四", "", "", ""}, {}, start, false},
    {"modify: no such member, no message", "修改会员", {"9", "李四", "", "", ""}, {}, start, false},
    {"modify: rewrites all five, may take another's name",
     "修改会员",
     {"2", "张三", "5", "6", ""},
     {{"用户修改成功！！！", icon::information}},
     {start[0], "2|张三|5|6|"},
     false},
    {"delete: no number, no message", "删除会员", {"", "", "", "", ""}, {}, start, false},
    {"delete: no such member",
     "删除会员",
     {"9", "", "", "", ""},
     {{"没有此用户！！！", icon::information}},
     start,
     false},
    {"delete: number typed straight in, no question",
     "删除会员",
     {"1", "", "", "", ""},
     {{"会员删除成功！！！", icon::information}},
     {start[1]},
     true},
};

void arrange(testdb& t) {
    t.exec("insert into 客户 (客户号, 客户姓名, 电话, \"OICQ\", \"Email\") values ('1', '张三', '111', '222', 'a@b')");
    t.exec("insert into 客户 (客户号, 客户姓名, 电话, \"OICQ\", \"Email\") values ('2', 'O''Brien', '', '', '')");
    // A rental of 张三, the member one case deletes; it must outlive him.
    t.exec("insert into 客户日志 (客户姓名, 影片编号, 借盘时期) values ('张三', 'F1', '2026-12-01')");
}

// Builds a new database and screen for each case, so no case sees the rows or messages of another.
TEST(usercommit, each_branch_writes_and_says_what_it_should) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        testdb t;
        arrange(t);
        t.shared.curop = c.curop;
        userdesk s(t.ctx());
        s.load();
        for (int i = 0; i < 5; ++i) s.form().Text1[i].text = c.typed[i];
        s.qd_click();
        // Compares the full list, so a message too many fails as well, above all in the silent
        // cases.
        EXPECT_EQ(t.msg.shown, c.messages);
        EXPECT_EQ(t.rows("select " + cols("客户") + " from 客户 order by rowid"), c.rows);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(s.form().Text1[i].text, c.emptied ? "" : c.typed[i]);
        // Members and the rental log are kept apart.
        EXPECT_EQ(t.count("客户日志"), 1);
    }
}

// Number 9 is not on file, so the first commit stops silently. The search then fills the form with
// member 1, and changing one field and committing again must save it.
TEST(usercommit, the_screen_goes_on_working_after_a_silent_stop) {
    testdb t;
    arrange(t);
    t.shared.curop = "修改会员";
    userdesk s(t.ctx());
    s.load();
    s.form().Text1[0].text = "9";
    s.qd_click();
    s.form().txtselect.text = "1";
    s.form().comsel.text = "客户号";
    s.search_click();
    EXPECT_EQ(s.form().Text1[1].text, "张三");
    s.form().Text1[4].text = "new@b";
    s.qd_click();
    EXPECT_EQ(t.msg.last(), "用户修改成功！！！");
    EXPECT_EQ(t.value("select \"Email\" from 客户 where 客户号 = '1'"), "new@b");
}

// No number is typed for 甲, yet she is stored as 1: loading in add mode has put it there. A
// successful registration empties the fields and offers no new number, so 乙 is refused.
TEST(usercommit, a_second_registration_needs_a_number_typed_again) {
    testdb t;
    t.shared.curop = "添加新会员";
    userdesk s(t.ctx());
    s.load();
    s.form().Text1[1].text = "甲";
    s.qd_click();
    s.form().Text1[1].text = "乙";
    s.qd_click();
    EXPECT_EQ(t.msg.last(), "请输入会员号或姓名！！！");
    EXPECT_EQ(t.rows("select 客户号, 客户姓名 from 客户"), (std::vector<std::string>{"1|甲"}));
}

// Adding needs a free number and the other two modes one on file, hence "3" or "1".
TEST(usercommit, a_store_failure_is_reported_never_as_success) {
    for (const char* curop : {"添加新会员", "修改会员", "删除会员"}) {
        SCOPED_TRACE(curop);
        testdb t;
        arrange(t);
        const auto before = t.rows("select " + cols("客户") + " from 客户 order by rowid");
        t.shared.curop = curop;
        userdesk s(t.ctx());
        s.load();
        s.form().Text1[0].text = std::string(curop) == "添加新会员" ? "3" : "1";
        s.form().Text1[1].text = "李四";
        {
            // The fault lasts as long as this block, so the click after it meets a working store.
            rentora::testing::faultvfs vfs;
            vfs.failafter(0);
            s.qd_click();
        }
        ASSERT_EQ(t.msg.shown.size(), 1u);
        // rfind from position 0 tests the beginning alone; what follows the line break may differ
        // from one failure to the next.
        EXPECT_EQ(t.msg.last().rfind("操作没有完成，会员资料没有任何改动！！！\n", 0), 0u) << t.msg.last();
        EXPECT_EQ(t.rows("select " + cols("客户") + " from 客户 order by rowid"), before);
        // The link is closed again: the same commit succeeds once the store works.
        s.qd_click();
        EXPECT_NE(t.msg.last().find("成功"), std::string::npos) << t.msg.last();
    }
}

// Repeats the commit under faultrun for one mode after another. The screen is built inside the
// callback from the context passed in, so a form changed by one run is not carried into the next.
TEST(usercommit, every_commit_is_all_or_nothing_at_every_failing_write) {
    struct faultcase {
        const char* curop;
        const char* number;
    };
    for (const auto& c : {faultcase{"添加新会员", "3"}, faultcase{"修改会员", "1"}, faultcase{"删除会员", "2"}}) {
        SCOPED_TRACE(c.curop);
        testdb t;
        arrange(t);
        t.shared.curop = c.curop;
        const auto r = rentora::testing::faultrun(t, [&](context& ctx) {
            userdesk s(ctx);
            s.load();
            s.form().Text1[0].text = c.number;
            s.form().Text1[1].text = "李四";
            s.form().Text1[2].text = "555";
            s.qd_click();
        });
        // The first problem is printed if there is one; front() on an empty list would be
        // undefined.
        EXPECT_TRUE(r.problems.empty()) << (r.problems.empty() ? "" : r.problems.front());
        EXPECT_EQ(r.after, 1);
        EXPECT_GT(r.before, 0);
    }
}

}  // namespace
