// Every commit is all-or-nothing: a write failing at any point leaves the file
// as it was, and the screen says so instead of reporting success.
#include "admins/pwmask.h"
#include "faultvfs.h"
#include "fixture.h"

namespace rentora::testing {
namespace {

// The same text gives the same stored value, so that runs can be compared.
std::string fixedhash(const std::string& typed) { return "$argon2id$fixed$" + typed; }

struct commitcase {
    const char* what;
    const char* curop;
    std::function<void(mangerdesk&)> fill;
    const char* shows;  // the name field after a failed commit
};

const commitcase commits[] = {
    {"add", "添加管理员",
     [](mangerdesk& m) {
         m.Text1[0].text = "新人";
         m.Text1[1].text = "p";
         m.Combo1.text = "普通管理员";
         m.Text1[3].text = "u";
     },
     "新人"},
    {"modify", "修改管理员",
     [](mangerdesk& m) {
         m.txtselect[0].text = "小王";
         m.search_click();
         m.Text1[0].text = "老王";
         m.Text1[1].text = "new";
         m.Combo1.text = "高级管理员";
     },
     "老王"},
    // A failed delete still shows the account, which is still on file.
    {"delete", "删除管理员", [](mangerdesk& m) { m.txtselect[0].text = "小王"; }, "小王"},
};

void PrintTo(const commitcase& c, std::ostream* os) { *os << c.what; }

class faults : public mangertest, public ::testing::WithParamInterface<commitcase> {};

TEST_P(faults, leave_the_file_before_or_after) {
    const commitcase& c = GetParam();
    addadmin("小王", "a", "普通管理员", "b");
    db.shared.curop = c.curop;
    const auto r = faultrun(db, [&c](context& ctx) {
        mangerdesk m(ctx, fixedhash);
        c.fill(m);
        m.qd_click();
    });
    EXPECT_TRUE(r.problems.empty()) << ::testing::PrintToString(r.problems);
    EXPECT_EQ(r.after, 1);
    EXPECT_GT(r.before, 0);
}

TEST_P(faults, a_failed_write_is_reported_and_can_be_tried_again) {
    const commitcase& c = GetParam();
    addadmin("小王", "a", "普通管理员", "b");
    const auto before = dumpstate(db);
    mangerdesk m = open(c.curop);
    c.fill(m);
    {
        faultvfs vfs;
        vfs.failafter(0);
        m.qd_click();
        EXPECT_TRUE(vfs.tripped());
    }
    EXPECT_EQ(db.msg.last(), "数据库写入失败，本次操作没有保存任何内容！！！");
    EXPECT_EQ(dumpstate(db), before);
    EXPECT_EQ(m.Text1[0].text, c.shows);
    m.qd_click();
    EXPECT_NE(dumpstate(db), before);
    EXPECT_NE(db.msg.last(), "数据库写入失败，本次操作没有保存任何内容！！！");
}

INSTANTIATE_TEST_SUITE_P(commit, faults, ::testing::ValuesIn(commits),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace rentora::testing
