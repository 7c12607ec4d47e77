// A senior demoted while the administrator screen is open commits nothing more.
#include "fixture.h"
#include "store/maintenance.h"

namespace rentora::testing {
namespace {

const std::pair<std::string, icon> refused{norights, icon::information};

TEST_F(mangertest, a_demoted_senior_commits_nothing_in_a_screen_already_open) {
    const struct {
        const char* curop;
        const char* demoted_by;
    } cases[] = {{"添加管理员", "another counter"},  {"修改管理员", "another counter"},
                 {"删除管理员", "another counter"},  {"添加管理员", "rentora-db level"},
                 {"修改管理员", "rentora-db level"}, {"删除管理员", "rentora-db level"}};
    for (const auto& c : cases) {
        // The tool's level command works on the file.
        if (db.onserver() && std::string(c.demoted_by) == "rentora-db level") continue;
        db.exec("delete from 管理员 where 名字 <> ?", {dbvalue(std::string(testdb::admin))});
        db.exec("update 管理员 set 级别 = ?", {dbvalue(std::string(senior_level))});
        addadmin("小王", "a", senior_level, "b");  // so that 店长 is not the last senior
        db.msg.clear();
        mangerdesk m = open(c.curop);
        // What the screen would commit: the account promotes itself back, or a new senior.
        if (std::string(c.curop) == "添加管理员") {
            m.Text1[0].text = "新店长";
        } else {
            m.txtselect[0].text = std::string(c.curop) == "删除管理员" ? "小王" : testdb::admin;
            m.search_click();
        }
        m.Text1[1].text = "pw";
        m.Text1[3].text = "pw";
        m.Combo1.text = senior_level;
        if (std::string(c.demoted_by) == "another counter") {
            db.exec("update 管理员 set 级别 = '普通管理员' where rowid = ?", {dbvalue(db.shared.adminrow)});
        } else {
            ASSERT_EQ(setlevel(db.db(), testdb::admin, "普通管理员"), levelchange::done);
        }
        const auto before = db.rows("select " + cols("管理员") + " from 管理员 order by rowid");
        m.qd_click();
        ASSERT_EQ(db.msg.shown.size(), 1u) << c.curop << " " << c.demoted_by;
        EXPECT_EQ(db.msg.shown[0], refused) << c.curop << " " << c.demoted_by;
        EXPECT_EQ(db.rows("select " + cols("管理员") + " from 管理员 order by rowid"), before)
            << c.curop << " " << c.demoted_by;
    }
}

TEST_F(mangertest, the_right_is_the_session_row_not_its_name) {
    // A second account of the same name that is senior lends nothing to the demoted one.
    mangerdesk m = open("添加管理员");
    db.exec("update 管理员 set 级别 = '普通管理员' where rowid = ?", {dbvalue(db.shared.adminrow)});
    db.exec("insert into 管理员 (名字, 密码, 级别, 解屏密码) values (?, 'x', ?, 'x')",
            {dbvalue(std::string(testdb::admin)), dbvalue(std::string(senior_level))});
    m.Text1 = {control{"新人"}, control{"pw"}, control{}, control{"pw"}};
    m.Combo1.text = senior_level;
    m.qd_click();
    EXPECT_EQ(db.msg.last(), norights);
    EXPECT_EQ(column("count(*)", "新人"), "0");
    // Promoted again, the same open screen commits.
    db.exec("update 管理员 set 级别 = ? where rowid = ?",
            {dbvalue(std::string(senior_level)), dbvalue(db.shared.adminrow)});
    m.qd_click();
    EXPECT_EQ(db.msg.last(), "添加成功！！！");
    EXPECT_EQ(column("级别", "新人"), senior_level);
}

}  // namespace
}  // namespace rentora::testing
