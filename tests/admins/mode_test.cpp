// The mode set-up: what each curop does to the commit and the fields.
#include "fixture.h"

namespace rentora::testing {
namespace {

// Opens the administrator screen once per table row and compares its button, search box and
// account fields with that row. The later tests call qd_click directly: under a curop it has no
// action for, it must leave the table, the messages and the typed fields alone, and it must go by
// the curop held at the click, not the one the screen was opened with.
struct modecase {
    const char* curop;
    const char* caption;
    bool qdshown;
    bool searchlocked;
    std::uint32_t searchback;
    std::uint32_t fieldback;
};

// Captions are compared exactly, leading blanks included. Only adding locks the search controls,
// and only the query hides qd.
const modecase modes[] = {
    {"添加管理员", "       添加", true, true, colour::menu, colour::window},
    {"修改管理员", "       修改", true, false, colour::white, colour::window},
    {"删除管理员", "       删除", true, false, colour::white, colour::menu},
    {"管理员查询", "       确定", false, false, colour::white, colour::menu},
    // Anything else leaves the design state.
    {"销售光盘", "       确定", true, false, colour::window, colour::window},
    {"", "       确定", true, false, colour::window, colour::window},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in modecase's namespace; a
// failure then names the curop.
void PrintTo(const modecase& c, std::ostream* os) { *os << "curop \"" << c.curop << '"'; }

class modetable : public mangertest, public ::testing::WithParamInterface<modecase> {};

TEST_P(modetable, sets_up_the_screen) {
    const modecase& c = GetParam();
    mangerdesk m = open(c.curop);
    EXPECT_EQ(m.qd.text, c.caption);
    EXPECT_EQ(m.qd.visible, c.qdshown);
    EXPECT_EQ(m.txtselect[0].locked, c.searchlocked);
    EXPECT_EQ(m.comsel[0].locked, c.searchlocked);
    EXPECT_EQ(m.txtselect[0].back, c.searchback);
    EXPECT_EQ(m.comsel[0].back, c.searchback);
    for (int i : {0, 1, 3}) {
        EXPECT_EQ(m.Text1[i].back, c.fieldback) << i;
        EXPECT_FALSE(m.Text1[i].locked) << i;  // shaded fields stay editable
        EXPECT_EQ(m.Text1[i].text, "") << i;
    }
    EXPECT_EQ(m.Combo1.back, c.fieldback);
    EXPECT_FALSE(m.Combo1.locked);
    // The lists are the same in every mode.
    EXPECT_EQ(m.comsel[0].items, std::vector<std::string>{"名字"});
    EXPECT_EQ(m.comsel[0].text, "名字");
    EXPECT_EQ(m.Combo1.items, (std::vector<std::string>{"普通管理员", "高级管理员"}));
    EXPECT_EQ(m.Combo1.text, "");
    EXPECT_EQ(m.Label2.text, "      返回");
}

INSTANTIATE_TEST_SUITE_P(curop, modetable, ::testing::ValuesIn(modes));

TEST_F(mangertest, commit_without_a_known_mode_does_nothing) {
    // The query hides qd, yet its handler is called here all the same, so doing nothing has to
    // come from qd_click itself.
    for (const char* curop : {"管理员查询", "查询会员"}) {
        mangerdesk m = open(curop);
        m.txtselect[0].text = testdb::admin;
        m.Text1[0].text = "新人";
        m.Text1[1].text = "pw";
        m.Combo1.text = "普通管理员";
        m.Text1[3].text = "un";
        const auto before = db.rows("select " + cols("管理员") + " from 管理员");
        m.qd_click();
        EXPECT_EQ(db.rows("select " + cols("管理员") + " from 管理员"), before) << curop;
        EXPECT_TRUE(db.msg.shown.empty()) << curop;
        EXPECT_EQ(m.Text1[0].text, "新人") << curop;
    }
}

TEST_F(mangertest, commit_reads_the_mode_again) {
    mangerdesk m = open("修改管理员");
    // The commit now meets a query. Had it kept the modify mode, the row would be renamed to 改名
    // and the lookup under testdb::admin below would miss it.
    db.shared.curop = "管理员查询";
    m.txtselect[0].text = testdb::admin;
    m.search_click();
    m.Combo1.text = "高级管理员";
    m.Text1[0].text = "改名";
    m.qd_click();
    EXPECT_EQ(db.count("管理员"), 1);
    EXPECT_EQ(column("级别", testdb::admin), senior_level);
}

}  // namespace
}  // namespace rentora::testing
