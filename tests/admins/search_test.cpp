// The search by name, in every mode.
#include "admins/pwmask.h"
#include "fixture.h"

namespace rentora::testing {
namespace {

// Types a name into txtselect[0], calls search_click and checks what reaches the account fields:
// name and level as stored, the mask in place of both passwords. A search that fails, for want of
// a match or of the database file, gives a message and leaves the desk usable. The last test
// leaves the screen aside and checks the order in which pick_names offers names.
TEST_F(mangertest, search_fills_the_fields_and_masks_both_passwords) {
    addadmin("小王", "wang-pw", "普通管理员", "wang-un");
    for (const char* curop : {"修改管理员", "删除管理员", "管理员查询"}) {
        mangerdesk m = open(curop);
        m.txtselect[0].text = "小王";
        m.search_click();
        EXPECT_EQ(m.Text1[0].text, "小王") << curop;
        EXPECT_EQ(m.Combo1.text, "普通管理员") << curop;
        // Neither the typed password nor its stored hash reaches the screen.
        EXPECT_EQ(m.Text1[1].text, pwmask) << curop;
        EXPECT_EQ(m.Text1[3].text, pwmask) << curop;
        EXPECT_TRUE(db.msg.shown.empty()) << curop;
    }
}

TEST_F(mangertest, a_search_that_finds_nothing_keeps_the_previous_account) {
    addadmin("小王", "wang-pw", "普通管理员", "wang-un");
    mangerdesk m = open("修改管理员");
    m.txtselect[0].text = "小王";
    m.search_click();
    m.txtselect[0].text = "没有的人";
    m.search_click();
    // Exactly one message in all, so the first, successful search was silent.
    ASSERT_EQ(db.msg.shown.size(), 1u);
    EXPECT_EQ(db.msg.shown[0].first, "没有此管理员！！！");
    EXPECT_EQ(db.msg.shown[0].second, icon::information);
    EXPECT_EQ(m.Text1[0].text, "小王");
    EXPECT_EQ(m.Combo1.text, "普通管理员");
    EXPECT_EQ(m.Text1[1].text, pwmask);
}

TEST_F(mangertest, search_finds_names_with_apostrophes_and_ignores_latin_case_only) {
    addadmin("O'Brien", "a", "普通管理员", "b");
    mangerdesk m = open("管理员查询");
    // The quote must reach the query as data, since it would end an SQL literal if pasted in. The
    // stored spelling is what comes back, not the typed one.
    m.txtselect[0].text = "o'brien";
    m.search_click();
    EXPECT_EQ(m.Text1[0].text, "O'Brien");
    m.txtselect[0].text = "O'Brien ";  // no trimming
    m.search_click();
    EXPECT_EQ(db.msg.last(), "没有此管理员！！！");
}

TEST_F(mangertest, a_null_level_shows_as_empty) {
    db.exec("insert into 管理员 (名字) values ('空白')");
    mangerdesk m = open("管理员查询");
    // A leftover level, so that the empty text below proves the null overwrote it and was not
    // merely skipped.
    m.Combo1.text = "前一个";
    m.txtselect[0].text = "空白";
    m.search_click();
    EXPECT_EQ(m.Text1[0].text, "空白");
    EXPECT_EQ(m.Combo1.text, "");
    EXPECT_EQ(m.Text1[1].text, pwmask);
}

TEST_F(mangertest, add_mode_searches_with_the_locked_search_box) {
    db.exec("insert into 管理员 (名字, 密码, 级别, 解屏密码) values ('', 'x', '普通管理员', 'y')");
    mangerdesk m = open("添加管理员");
    // The lock stops typing, not the lookup: with the box left as it was opened, the search still
    // finds the row inserted above.
    m.search_click();
    EXPECT_TRUE(db.msg.shown.empty());
    EXPECT_EQ(m.Combo1.text, "普通管理员");
}

TEST_F(mangertest, a_failing_store_is_reported_and_the_screen_goes_on) {
    RENTORA_FILE_ONLY(db);
    mangerdesk m = open("管理员查询");
    m.txtselect[0].text = testdb::admin;
    // Moved only after the screen is open, so the failure arises in the search. The same desk must
    // succeed once the file is back.
    std::filesystem::rename(db.db().file(), db.folder() / "moved.mdb");
    m.search_click();
    EXPECT_EQ(db.msg.last(), "找不到数据库文件 cd.mdb！！！");
    std::filesystem::rename(db.folder() / "moved.mdb", db.db().file());
    m.search_click();
    EXPECT_EQ(m.Text1[0].text, testdb::admin);
}

}  // namespace
}  // namespace rentora::testing

#include "store/searchindex.h"

namespace rentora::testing {
namespace {

// The pick list of the administrator screen, on the file and on the server alike.
TEST_F(mangertest, names_that_start_with_the_text_come_before_those_that_merely_contain_it) {
    for (const char* name : {"老王", "王小明", "隔壁老王", "王", "小王八", "王五", "李四"})
        addadmin(name, "a", "普通管理员", "b");
    // 王五 precedes 王小明 because their second characters begin with bytes E4 and E5. The letter w
    // finds the names with 王, yet the full syllable wang finds none.
    const struct {
        const char* text;
        std::vector<std::string> want;
    } cases[] = {
        {"王", {"王", "王五", "王小明", "小王八", "老王", "隔壁老王"}},
        {"老王", {"老王", "隔壁老王"}},
        {"wang", {}},
        {"w", {"王", "王五", "王小明", "小王八", "老王", "隔壁老王"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> got;
        for (const auto& p : pick_names(db.db(), "名字", c.text)) got.push_back(p.name);
        // Within one rank the order is the names' own, byte by byte.
        EXPECT_EQ(got, c.want) << c.text;
    }
}

}  // namespace
}  // namespace rentora::testing
