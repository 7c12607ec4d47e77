/*
 * Checks which member number add mode proposes. The rows go in first and the desk is loaded after
 * them, because load() puts the suggestion into Text1[0]. The proposal is the last row's number
 * plus one; if that row holds no number or the result is taken, it is the largest number plus one,
 * and 1 if there is none. Further tests cover the query plan, the link's state and a missing
 * database file.
 */
#include <gtest/gtest.h>

#include "members/membernumber.h"
#include "members/userdesk.h"
#include "store/dblink.h"
#include "store/schema.h"
#include "testdb.h"

using namespace rentora;
using rentora::testing::testdb;

namespace {

struct suggestcase {
    const char* why;
    // nullopt stands for a Null number, which is a different case from an empty string.
    std::vector<std::optional<std::string>> numbers;  // in insertion order
    const char* suggested;
};

// Order matters, since the last entry is tried first. For 9, 100, 8 the first try is 9, which is
// taken, so the largest by value gives 101; by text the largest would be 9 and the answer 10.
const suggestcase cases[] = {
    {"empty table", {}, "1"},
    {"last row plus one", {"41"}, "42"},
    {"leading zeros drop", {"007"}, "8"},
    {"the last row, not the largest", {"90", "41"}, "42"},
    {"carries through nines", {"1999"}, "2000"},
    {"longer than any machine number", {"99999999999999999999999"}, "100000000000000000000000"},
    {"last not a number: largest number plus one", {"12", "300", "7", "abc"}, "301"},
    {"largest counted without leading zeros", {"0099", "100", "x"}, "101"},
    {"last empty", {"5", ""}, "6"},
    {"last Null", {"5", std::nullopt}, "6"},
    {"no number at all", {"abc", "1a"}, "1"},
    {"only zeros", {"000", "a"}, "1"},
    {"last plus one taken: largest plus one", {"6", "10", "5"}, "11"},
    {"last plus one taken, the largest by value not by text", {"9", "100", "8"}, "101"},
    {"last plus one taken by its own text only", {"6", "0005", "5"}, "7"},
};

TEST(membernumber, suggestion_when_the_screen_opens_in_add_mode) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        testdb t;
        int n = 0;
        for (const auto& number : c.numbers) {
            // A default dbvalue binds Null.
            dbvalue v = number ? dbvalue(*number) : dbvalue();
            t.exec("insert into 客户 (客户号, 客户姓名, 电话, \"OICQ\", \"Email\") values (?, ?, '', '', '')",
                   {v, dbvalue("会员" + std::to_string(n++))});
        }
        t.shared.curop = "添加新会员";
        userdesk s(t.ctx());
        s.load();
        EXPECT_EQ(s.form().Text1[0].text, c.suggested);
        EXPECT_TRUE(t.msg.shown.empty());
    }
}

// The plan's rows are joined because the index may be named in any of them, and the whole plan is
// printed when a check fails.
TEST(membernumber, the_largest_number_is_read_from_its_index_not_by_a_walk_over_the_members) {
    testdb t;
    RENTORA_FILE_ONLY(t);
    const auto plan = t.rows(std::string("explain query plan ") + largest_numeric.file);
    std::string all;
    for (const auto& row : plan) all += row + "\n";
    EXPECT_NE(all.find("USING INDEX 客户_号码"), std::string::npos) << all;
    EXPECT_EQ(all.find("TEMP B-TREE"), std::string::npos) << all;  // no sort of every member
}

// A lone abc is the longest way round: the last row is no number and there is no largest either.
// The link must be closed even then.
TEST(membernumber, suggestion_leaves_the_link_closed) {
    testdb t;
    t.exec("insert into 客户 (客户号, 客户姓名, 电话, \"OICQ\", \"Email\") values ('abc', '甲', '', '', '')");
    dblink link(t.db());
    EXPECT_EQ(suggest_number(link), "1");
    EXPECT_FALSE(link.isopen());
}

TEST(membernumber, other_modes_suggest_nothing) {
    for (const char* curop : {"修改会员", "删除会员", "查询会员", "其他"}) {
        testdb t;
        t.exec("insert into 客户 (客户号, 客户姓名, 电话, \"OICQ\", \"Email\") values ('41', '甲', '', '', '')");
        t.shared.curop = curop;
        userdesk s(t.ctx());
        s.load();
        EXPECT_EQ(s.form().Text1[0].text, "") << curop;
    }
}

// The file goes away after the database is set up but before load(), so the suggestion is what
// fails. The number stays blank, while the caption is set as usual.
TEST(membernumber, a_store_failure_still_opens_the_screen) {
    testdb t;
    RENTORA_FILE_ONLY(t);
    std::filesystem::remove(t.db().file());
    t.shared.curop = "添加新会员";
    userdesk s(t.ctx());
    s.load();
    EXPECT_EQ(s.form().qd.text, "       添加");
    EXPECT_EQ(s.form().Text1[0].text, "");
    EXPECT_EQ(t.msg.last(), "找不到数据库文件 cd.mdb！！！");
    EXPECT_FALSE(s.closed());
}

}  // namespace
