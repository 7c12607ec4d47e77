// The commit of each mode: every branch and its message.
#include "admins/pwmask.h"
#include "fixture.h"

namespace rentora::testing {
namespace {

using shown = std::vector<std::pair<std::string, icon>>;
const icon info = icon::information;

// Text1[2] is skipped on purpose: the level is held by Combo1, and the second password sits at
// index 3.
void type(mangerdesk& m, const std::string& name, const std::string& pw, const std::string& level,
          const std::string& unlock) {
    m.Text1[0].text = name;
    m.Text1[1].text = pw;
    m.Combo1.text = level;
    m.Text1[3].text = unlock;
}

// --- add ---

struct missing {
    // Becomes part of the test's name, where GoogleTest takes only letters, digits and
    // underscores.
    const char* what;
    const char* name;
    const char* pw;
    const char* level;
    const char* unlock;
};

// GoogleTest finds this by argument type and prints the case by name instead of as raw bytes.
void PrintTo(const missing& c, std::ostream* os) { *os << c.what; }

class addincomplete : public mangertest, public ::testing::WithParamInterface<missing> {};

TEST_P(addincomplete, refuses_and_writes_nothing) {
    const missing& c = GetParam();
    mangerdesk m = open("添加管理员");
    type(m, c.name, c.pw, c.level, c.unlock);
    m.qd_click();
    EXPECT_EQ(db.msg.shown, (shown{{"请输入完整！！！", info}}));
    // The one row is the senior the fixture starts with; a wrongly accepted add would make it 2.
    EXPECT_EQ(db.count("管理员"), 1);
    EXPECT_EQ(m.Text1[0].text, c.name);  // the fields stay as typed
}

// Each case spoils one field and fills the others properly, so a refusal can be due to that field
// alone.
INSTANTIATE_TEST_SUITE_P(field, addincomplete,
                         ::testing::Values(missing{"name", "", "p", "普通管理员", "u"},
                                           missing{"password", "新人", "", "普通管理员", "u"},
                                           missing{"level", "新人", "p", "", "u"},
                                           missing{"unlock", "新人", "p", "普通管理员", ""},
                                           // a field still showing the mask of a search holds no typed password
                                           missing{"maskedpw", "新人", pwmask, "普通管理员", "u"},
                                           missing{"maskedunlock", "新人", "p", "普通管理员", pwmask}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(mangertest, add_and_modify_refuse_a_name_another_account_has_by_the_case_rule) {
    addadmin("O'Brien", "a", "普通管理员", "b");
    struct namecase {
        const char* curop;
        const char* account;  // the account modified; none when adding
        const char* name;
    };
    // Covers the same spelling, another letter case, and a rename onto another account in both
    // directions; the apostrophe also shows that names do not break the SQL text.
    const namecase cases[] = {
        {"添加管理员", nullptr, "O'Brien"},       {"添加管理员", nullptr, "o'brien"},
        {"添加管理员", nullptr, testdb::admin},   {"修改管理员", "O'Brien", testdb::admin},
        {"修改管理员", testdb::admin, "O'BRIEN"},
    };
    // The rowid is part of the snapshot, so a row deleted and inserted again with equal values
    // would still show as a change.
    const auto before = db.rows("select rowid, " + cols("管理员") + " from 管理员 order by rowid");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.curop) + " " + c.name);
        db.msg.clear();
        mangerdesk m = open(c.curop);
        if (c.account) {
            // The search loads the account's own values first, which leaves the name as the only
            // difference at the commit.
            m.txtselect[0].text = c.account;
            m.search_click();
            m.Text1[0].text = c.name;
        } else {
            type(m, c.name, "p", "普通管理员", "u");
        }
        m.qd_click();
        EXPECT_EQ(db.msg.shown, (shown{{"已经有此管理员！！！", info}}));
        EXPECT_EQ(db.rows("select rowid, " + cols("管理员") + " from 管理员 order by rowid"), before);
    }
    // Its own name in another letter case is no clash.
    mangerdesk m = open("修改管理员");
    m.txtselect[0].text = "O'Brien";
    m.search_click();
    m.Text1[0].text = "O'BRIEN";
    m.qd_click();
    EXPECT_EQ(db.msg.last(), "修改成功！！！");
    // The lookup by "o'brien" finds "O'BRIEN", so the column itself compares without regard to
    // letter case, while the stored spelling is the new one.
    EXPECT_EQ(column("名字", "o'brien"), "O'BRIEN");
}

TEST_F(mangertest, add_stores_hashes_and_the_level_as_typed_then_empties_the_fields) {
    mangerdesk m = open("添加管理员");
    type(m, "小'王", "Wang-Pw", "值班经理", "解锁9");
    m.qd_click();
    EXPECT_EQ(db.msg.shown, (shown{{"添加成功！！！", info}}));
    EXPECT_EQ(column("级别", "小'王"), "值班经理");
    EXPECT_TRUE(ishash(column("密码", "小'王")));
    EXPECT_TRUE(ishash(column("解屏密码", "小'王")));
    for (int i : {0, 1, 3}) EXPECT_EQ(m.Text1[i].text, "") << i;
    EXPECT_EQ(m.Combo1.text, "");
    // Four checks tell the two hashes apart: the login password works only in its own letter case,
    // and it does not unlock the screen, so the fields were not swapped.
    EXPECT_TRUE(login("小'王", "Wang-Pw"));
    EXPECT_FALSE(login("小'王", "wang-pw"));
    EXPECT_TRUE(unlocks("小'王", "解锁9"));
    EXPECT_FALSE(unlocks("小'王", "Wang-Pw"));
}

// --- modify ---

TEST_F(mangertest, modify_of_no_account_is_silent_and_the_screen_goes_on) {
    addadmin("小王", "a", "普通管理员", "b");
    mangerdesk m = open("修改管理员");
    const auto before = db.rows("select " + cols("管理员") + " from 管理员");
    for (const char* box : {"", "没有的人"}) {
        m.txtselect[0].text = box;
        // The fields name a real account with complete new values, so a commit that took its
        // target from Text1[0] would alter 小王 and fail the comparison.
        type(m, "小王", "x", "高级管理员", "y");
        m.qd_click();
        EXPECT_TRUE(db.msg.shown.empty()) << box;
        EXPECT_EQ(db.rows("select " + cols("管理员") + " from 管理员"), before) << box;
    }
    m.txtselect[0].text = "小王";
    m.search_click();
    m.Combo1.text = "高级管理员";
    m.qd_click();
    EXPECT_EQ(db.msg.shown, (shown{{"修改成功！！！", info}}));
    EXPECT_EQ(column("级别", "小王"), "高级管理员");
}

TEST_F(mangertest, modify_acts_on_the_search_box_account) {
    addadmin("小王", "a", "普通管理员", "b");
    addadmin("小李", "c", "普通管理员", "d");
    mangerdesk m = open("修改管理员");
    m.txtselect[0].text = "小李";
    m.search_click();
    m.txtselect[0].text = "小王";  // the box, not Text1(0), names the account
    m.Text1[0].text = "小张";
    m.qd_click();
    EXPECT_EQ(db.msg.last(), "修改成功！！！");
    EXPECT_EQ(db.value("select count(*) from 管理员 where 名字 = '小李'"), "1");
    EXPECT_EQ(db.value("select count(*) from 管理员 where 名字 = '小王'"), "0");
    // Password "a" belonged to 小王 and "c" to 小李: the renamed row kept its own hash, although the
    // fields were filled from 小李 and show only the mask.
    EXPECT_TRUE(login("小张", "a"));
    // The fields keep their values.
    EXPECT_EQ(m.Text1[0].text, "小张");
    EXPECT_EQ(m.Text1[1].text, pwmask);
}

// Unlike an add, a modify accepts an empty name and level; the expected "|" is two empty columns
// with the separator between them.
TEST_F(mangertest, modify_writes_empty_name_and_level_as_empty) {
    addadmin("小王", "a", "普通管理员", "b");
    mangerdesk m = open("修改管理员");
    m.txtselect[0].text = "小王";
    m.search_click();
    m.Text1[0].text = "";
    m.Combo1.text = "";
    m.qd_click();
    EXPECT_EQ(db.msg.last(), "修改成功！！！");
    EXPECT_EQ(db.rows("select 名字, 级别 from 管理员 where 名字 = ''"), std::vector<std::string>{"|"});
}

// --- delete ---

// Records each message together with what the name field showed at that moment.
class watchingmsg : public msgport {
public:
    // Set after the desk is built, since the desk needs a context that already refers to this
    // port; it must be set before the first message, because show reads through it.
    const mangerdesk* screen = nullptr;
    std::vector<std::string> seen;
    void show(const std::string& text, icon) override { seen.push_back(text + " / " + screen->Text1[0].text); }
};

TEST_F(mangertest, delete_shows_the_deleted_account_then_empties_the_fields) {
    addadmin("小王", "a", "值班", "b");
    watchingmsg watch;
    // A context of its own sends the desk's messages to the watching port, while the database and
    // the session stay those of the fixture.
    context ctx{db.db(), db.shared, watch, db.clock, db.folders};
    db.shared.curop = "删除管理员";
    mangerdesk m(ctx);
    watch.screen = &m;
    m.txtselect[0].text = "小王";  // no search first: the commit fills the fields itself
    m.qd_click();
    // The name is still in the field as the message appears, so the fields are emptied only
    // afterwards.
    EXPECT_EQ(watch.seen, std::vector<std::string>{"删除成功！！！ / 小王"});
    EXPECT_EQ(column("名字", "小王"), "<none>");
    EXPECT_EQ(db.count("管理员"), 1);
    for (int i : {0, 1, 3}) EXPECT_EQ(m.Text1[i].text, "") << i;
    EXPECT_EQ(m.Combo1.text, "");
}

TEST_F(mangertest, delete_of_no_account_is_silent) {
    mangerdesk m = open("删除管理员");
    // A leftover name shows that a delete which finds nothing neither fills nor empties the
    // fields.
    m.Text1[0].text = "前一个";
    for (const char* box : {"", "没有的人"}) {
        m.txtselect[0].text = box;
        m.qd_click();
    }
    EXPECT_TRUE(db.msg.shown.empty());
    EXPECT_EQ(db.count("管理员"), 1);
    EXPECT_EQ(m.Text1[0].text, "前一个");
}

TEST_F(mangertest, the_logged_in_administrator_may_be_renamed_or_deleted) {
    // 小王 is senior too, as otherwise deleting the only senior would be refused.
    addadmin("小王", "a", "高级管理员", "b");
    db.logon(testdb::admin);
    mangerdesk m = open("修改管理员");
    m.txtselect[0].text = testdb::admin;
    m.search_click();
    m.Text1[0].text = "老店长";
    m.qd_click();
    EXPECT_EQ(db.msg.last(), "修改成功！！！");
    mangerdesk d = open("删除管理员");
    d.txtselect[0].text = "老店长";
    d.qd_click();
    EXPECT_EQ(db.msg.last(), "删除成功！！！");
    // The session keeps the name from the login, even after that account was renamed and then
    // deleted.
    EXPECT_EQ(db.shared.curadmin, testdb::admin);
    EXPECT_EQ(db.rows("select 名字 from 管理员"), std::vector<std::string>{"小王"});
}

}  // namespace
}  // namespace rentora::testing
