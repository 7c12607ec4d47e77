/*
 * Drives a dblink through its cycle of opendb, work on the current row of myrec, and closedb, each
 * test on a fresh database. An open link refuses a second opendb, so tests that query again close
 * it first. Writes are made through myrec or mycon and then mostly checked by separate queries of
 * the test database, which shows what was stored and not just what the link remembers.
 */
#include <gtest/gtest.h>

#include "data/dberror.h"
#include "store/dblink.h"
#include "store/schema.h"
#include "testdb.h"

using namespace rentora;
using rentora::testing::cols;
using rentora::testing::testdb;

namespace {

// The link is built from the database, so t must be declared before it; members are destroyed in
// reverse order, so the link also goes first.
class dblinktest : public ::testing::Test {
protected:
    testdb t;
    dblink link{t.db()};
};

TEST_F(dblinktest, an_empty_result_is_at_end_of_data_at_once) {
    link.opendb("select * from 影片资料 where 影片名称 = ?", {dbvalue(std::string("无"))});
    EXPECT_TRUE(link.myrec.eof());
    link.closedb();
    EXPECT_FALSE(link.isopen());
}

TEST_F(dblinktest, rows_come_in_query_order_and_end_after_the_last) {
    t.addfilm("A1", "甲", 1, {"演员一", "演员二", "演员三"});
    // The film was stored as "A1" and is looked up as "a1", so the match also relies on equality
    // ignoring Latin case.
    link.opendb("select * from 演员 where 影片编号 = ?", {dbvalue(std::string("a1"))});
    std::vector<std::string> seen;
    for (; !link.myrec.eof(); link.myrec.movenext()) seen.push_back(link.myrec.text("演员"));
    EXPECT_EQ(seen, (std::vector<std::string>{"演员一", "演员二", "演员三"}));
    link.closedb();
}

TEST_F(dblinktest, opendb_on_an_open_link_fails_and_the_link_stays_usable_after_closing) {
    link.opendb("select * from 管理员");
    try {
        // The refusal must leave the first result open, which is why closedb is still needed
        // before the link can be used again.
        link.opendb("select * from 管理员");
        FAIL() << "a second open must fail";
    } catch (const dberror& e) {
        EXPECT_EQ(e.what_kind(), dberror::kind::misuse);
    }
    link.closedb();
    EXPECT_NO_THROW(link.opendb("select * from 管理员"));
    link.closedb();
}

TEST_F(dblinktest, a_failed_query_leaves_the_link_closed) {
    EXPECT_THROW(link.opendb("select * from 没有的表"), dberror);
    EXPECT_FALSE(link.isopen());
    // No closedb comes before this, because the failed query must not have left the link half
    // open.
    EXPECT_NO_THROW(link.opendb("select * from 管理员"));
}

TEST_F(dblinktest, append_write_and_save_store_a_row_and_null_is_told_apart) {
    link.opendb("select * from 客户日志");
    link.myrec.addnew();
    link.myrec.set("客户姓名", std::string("张三"));
    link.myrec.set("影片编号", std::string("A1"));
    link.myrec.update();
    // After update the appended row is the current one, so it can be read back without a new
    // query. A column never set comes back from get as an empty optional, which tells Null from an
    // empty text.
    EXPECT_EQ(link.myrec.text("客户姓名"), "张三");
    EXPECT_FALSE(link.myrec.get("借盘时期").has_value());
    link.closedb();
    EXPECT_EQ(t.rows("select " + cols("客户日志") + " from 客户日志"), (std::vector<std::string>{"张三|A1|<null>"}));
}

TEST_F(dblinktest, digit_text_written_to_a_number_column_becomes_a_number) {
    t.addfilm("A1", "甲", 0);
    link.opendb("select * from 影片资料 where 影片名称 = ?", {dbvalue(std::string("甲"))});
    // The stock is 0, so the text "-1" is written. The column must hold it as an integer, not as
    // text, or later arithmetic and comparisons in queries could go wrong.
    link.myrec.set("总数", std::to_string(std::stoll(link.myrec.text("总数")) - 1));
    link.myrec.update();
    link.closedb();
    EXPECT_EQ(t.value("select " + t.storedas("总数") + " || ':' || 总数 from 影片资料"), "integer:-1");
}

TEST_F(dblinktest, saving_with_nothing_pending_does_nothing_and_delete_removes_only_the_current_row) {
    t.exec(
        "insert into 客户日志 (客户姓名, 影片编号, 借盘时期) values ('甲', 'A1', '2026-01-01'), ('甲', 'A1', "
        "'2026-01-02')");
    link.opendb("select * from 客户日志 where 客户姓名 = ? and 影片编号 = ?",
                {dbvalue(std::string("甲")), dbvalue(std::string("a1"))});
    // Both rows match the query and differ only in their date, so the delete has to address the
    // row itself and not repeat the condition. The update after it has nothing to save and must
    // not fail or touch the other row.
    link.myrec.remove();
    link.myrec.update();
    link.closedb();
    EXPECT_EQ(t.rows("select 借盘时期 from 客户日志"), (std::vector<std::string>{"2026-01-02"}));
}

TEST_F(dblinktest, move_last_finds_the_last_row_of_the_unordered_result) {
    for (int i = 1; i <= 50; ++i) t.exec("insert into 客户 (客户号) values (?)", {dbvalue(std::to_string(i))});
    link.opendb("select * from 客户");
    // Compared as text, "9" would be the greatest number here; getting "50" shows that the last
    // row is the one inserted last.
    link.myrec.movelast();
    EXPECT_EQ(link.myrec.text("客户号"), "50");
    link.myrec.movenext();
    EXPECT_TRUE(link.myrec.eof());
    link.closedb();
}

TEST_F(dblinktest, a_column_that_is_not_in_the_table_is_refused) {
    link.opendb("select * from 管理员");
    EXPECT_THROW(link.myrec.get("没有"), dberror);
    // The quote in this name would end a quoted identifier, so the name has to be refused as an
    // unknown column before it becomes part of a statement.
    EXPECT_THROW(link.myrec.set("x\" = 1; --", std::string("v")), dberror);
    link.closedb();
}

TEST_F(dblinktest, statements_through_mycon_and_appends_after_them) {
    t.exec("insert into 影片类型 (影片类型) values ('动作'), ('喜剧')");
    link.opendb("select * from 影片类型");
    // The rows are deleted while myrec is still open on them; appending must not depend on the old
    // result still being there.
    link.mycon.execute("delete from 影片类型");
    for (const char* v : {"科幻", "爱情"}) {
        link.myrec.addnew();
        link.myrec.set("影片类型", std::string(v));
        link.myrec.update();
    }
    link.closedb();
    EXPECT_EQ(t.rows("select " + cols("影片类型") + " from 影片类型"), (std::vector<std::string>{"科幻", "爱情"}));
}

TEST_F(dblinktest, the_grid_copy_keeps_every_column_in_table_order_after_closing) {
    t.addfilm("A1", "甲");
    t.addfilm("A2", "乙");
    link.opendb("select * from 影片资料 where 导演 = ?", {dbvalue(std::string("导演甲"))});
    // The grid is used only after closedb, so it must not need the link any more.
    const gridrows rows = link.myrec.results();
    link.closedb();
    ASSERT_EQ(rows.columns(), 12u);
    EXPECT_EQ(rows.header().front(), "影片编号");
    EXPECT_EQ(rows.header().back(), "出租价格");
    ASSERT_EQ(rows.rows(), 2u);
    EXPECT_EQ(rows.cell(1, 1), "乙");
    // Column 10 is 总数. The test passes no stock to addfilm, so the 5 is the helper's own default.
    EXPECT_EQ(rows.cell(0, 10), "5");
}

TEST_F(dblinktest, text_equality_ignores_only_the_case_of_latin_letters) {
    t.addfilm("Ab-1", "Matrix");
    // A space before or after the name counts as a difference, and the full-width Ｍ is another
    // character than the Latin M, so neither is matched.
    const std::pair<std::string, bool> cases[] = {
        {"MATRIX", true}, {"matrix", true}, {"Matrix ", false}, {" Matrix", false}, {"Ｍatrix", false}};
    for (const auto& [name, found] : cases) {
        link.opendb("select * from 影片资料 where 影片名称 = ?", {dbvalue(name)});
        EXPECT_EQ(!link.myrec.eof(), found) << name;
        link.closedb();
    }
}

}  // namespace
