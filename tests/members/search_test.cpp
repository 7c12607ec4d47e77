/*
 * Searches members through userdesk and reads the result back from its five text fields. The
 * fixture stores three members and loads the desk for a lookup; search() then fills the column and
 * value controls and clicks. A hit overwrites the fields, and a miss empties them with a message.
 * The last test repeats this in add mode, where a suggested number is already in the first field.
 */
#include <gtest/gtest.h>

#include "members/userdesk.h"
#include "testdb.h"

using namespace rentora;
using rentora::testing::testdb;

namespace {

class usersearch : public ::testing::Test {
protected:
    void SetUp() override {
        // The doubled quote is SQL's way to store O'Brien, so the searches also show that a quote
        // in the typed value does no harm to the query.
        t.exec(
            "insert into 客户 (客户号, 客户姓名, 电话, \"OICQ\", \"Email\") values ('7', 'O''Brien', '13800001111', "
            "'123456', 'ob@example.com')");
        // Numbers 8 and 9 share a name, and the first of them has Nulls, so one search can check
        // both the choice of row and how Null is shown.
        t.exec("insert into 客户 (客户号, 客户姓名, 电话, \"OICQ\", \"Email\") values ('8', '张三', NULL, NULL, NULL)");
        t.exec("insert into 客户 (客户号, 客户姓名, 电话, \"OICQ\", \"Email\") values ('9', '张三', '1', '2', '3')");
        t.shared.curop = "查询会员";
        s.load();
    }
    std::vector<std::string> fields() const {
        std::vector<std::string> out;
        for (const auto& f : s.form().Text1) out.push_back(f.text);
        return out;
    }
    void search(const std::string& column, const std::string& value) {
        s.form().comsel.text = column;
        s.form().txtselect.text = value;
        s.search_click();
    }
    testdb t;
    // The desk is built from t's context, so t must stay declared before it: members are
    // constructed in this order and destroyed in reverse.
    userdesk s{t.ctx()};
};

TEST_F(usersearch, finds_by_name_or_by_number_into_the_five_fields) {
    search("客户姓名", "O'Brien");
    EXPECT_EQ(fields(), (std::vector<std::string>{"7", "O'Brien", "13800001111", "123456", "ob@example.com"}));
    search("客户号", "9");
    EXPECT_EQ(fields(), (std::vector<std::string>{"9", "张三", "1", "2", "3"}));
    EXPECT_TRUE(t.msg.shown.empty());
}

TEST_F(usersearch, takes_the_first_row_and_shows_null_as_empty) {
    search("客户姓名", "张三");
    EXPECT_EQ(fields(), (std::vector<std::string>{"8", "张三", "", "", ""}));
}

TEST_F(usersearch, latin_case_is_ignored_and_nothing_else) {
    search("客户姓名", "o'brien");
    EXPECT_EQ(s.form().Text1[0].text, "7");
    search("客户姓名", "O'Brien ");
    EXPECT_EQ(t.msg.last(), "没有此用户！！！");
}

TEST_F(usersearch, no_match_empties_the_fields_and_says_so) {
    struct nomatch {
        const char* column;
        const char* value;
    };
    // Only the two list items name a column; the number is compared as text.
    const nomatch cases[] = {{"客户姓名", "李四"}, {"客户号", "07"}, {"电话", "1"}, {"x' or '1'='1", ""}};
    // Number 7 is found first, so that the fields have something to lose. The 电话 case uses a value
    // that member 9 really has: it would match if the column were accepted.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        search("客户号", "7");
        t.msg.clear();
        search(c.column, c.value);
        EXPECT_EQ(fields(), std::vector<std::string>(5));
        ASSERT_EQ(t.msg.shown.size(), 1u);
        EXPECT_EQ(t.msg.shown[0], std::make_pair(std::string("没有此用户！！！"), icon::information));
    }
}

// The file is moved away and back while the desk stays open, so the second search shows that the
// failed one left the desk usable.
TEST_F(usersearch, a_store_failure_is_shown_and_the_next_search_works) {
    RENTORA_FILE_ONLY(t);
    const auto saved = t.folder() / "saved.mdb";
    std::filesystem::rename(t.db().file(), saved);
    search("客户号", "7");
    EXPECT_EQ(t.msg.last(), "找不到数据库文件 cd.mdb！！！");
    std::filesystem::rename(saved, t.db().file());
    search("客户号", "7");
    EXPECT_EQ(s.form().Text1[1].text, "O'Brien");
}

// No column is chosen here, so the search runs on 客户姓名, which load() preselects. After the miss
// the field must be empty, not back at the suggested 42.
TEST(usersearch_add, works_in_add_mode_and_drops_the_suggestion) {
    testdb t;
    t.exec("insert into 客户 (客户号, 客户姓名, 电话, \"OICQ\", \"Email\") values ('41', '甲', '', '', '')");
    t.shared.curop = "添加新会员";
    userdesk s(t.ctx());
    s.load();
    ASSERT_EQ(s.form().Text1[0].text, "42");
    s.form().txtselect.text = "甲";
    s.search_click();
    EXPECT_EQ(s.form().Text1[0].text, "41");
    s.form().txtselect.text = "无";
    s.search_click();
    EXPECT_EQ(s.form().Text1[0].text, "");
}

}  // namespace
