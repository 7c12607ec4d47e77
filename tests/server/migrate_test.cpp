// A migration to the server names the row of a value the server cannot keep,
// and changes nothing, rather than cutting the value or stopping without a word.
#include <gtest/gtest.h>

#include "data/dberror.h"
#include "faultvfs.h"
#include "store/demo.h"
#include "store/schema.h"
#include "store/store.h"
#include "store/transfer.h"
#include "testdb.h"

using namespace rentora;
using rentora::testing::dumpstate;
using rentora::testing::tempfolder;
using rentora::testing::testdb;

namespace {

TEST(migrate, a_value_the_server_cannot_keep_is_named_with_its_table_and_row) {
    testdb t;
    if (!t.onserver()) GTEST_SKIP() << "needs the throwaway server";
    RENTORA_OWNER_ONLY(t);
    t.addfilm("F0", "原有", 1);
    const auto before = dumpstate(t);
    const struct {
        const char* table;
        std::string insert;
        std::string value;
        const char* said;
    } cases[] = {
        {"影片资料", "insert into 影片资料 (rowid, 影片编号, 影片名称) values (7, 'F1', ?)", std::string("英\0雄", 7),
         "表 影片资料 中 rowid 为 7 的行的 影片名称 含有 NUL 字符"},
        {"客户", "insert into 客户 (rowid, 客户号, 客户姓名) values (12, '1', ?)", "\xff\xfe张三",
         "表 客户 中 rowid 为 12 的行的 客户姓名 不是有效的 UTF-8 文字"},
    };
    for (const auto& c : cases) {
        tempfolder folder;
        store file(folder.path(), testdb::dbpassword, pwcost::minimum());
        init_database(file, "店长", "pw");
        file.connect()->execute("insert into 影片资料 (影片编号, 影片名称) values ('F9', '好的')");
        file.connect()->execute(c.insert, {dbvalue(c.value)});
        try {
            copy_all_tables(file, t.db());
            ADD_FAILURE() << c.table << ": copied";
        } catch (const dberror& e) {
            EXPECT_NE(std::string(e.what()).find(c.said), std::string::npos) << e.what();
        }
        EXPECT_EQ(dumpstate(t), before) << c.table;
    }
    // The copies cut off left the counting on.
    auto s = t.db().connect();
    s->execute("insert into 影片资料 (影片编号, 影片名称, 导演) values ('N2', '新片', '王导')");
    dbstmt n(*s, "select 次数 from 导演名单 where 名 = '王导'");
    ASSERT_TRUE(n.step());
    EXPECT_EQ(n.integer(0), 1);
}

// The rows go to the server in bulk with the counting off: every text comes
// back as it was, the directors and actors are counted and every name is
// indexed once at the end, and the counting is on again for what follows.
TEST(migrate, bulk_rows_keep_their_text_and_are_counted_and_indexed) {
    testdb t;
    if (!t.onserver()) GTEST_SKIP() << "needs the throwaway server";
    RENTORA_OWNER_ONLY(t);
    tempfolder folder;
    store file(folder.path(), testdb::dbpassword, pwcost::minimum());
    init_database(file, "店长", "pw");
    const std::vector<std::string> names = {"反\\斜", "制\t表", "换\n行", "回\r车", "\\N", "英雄"};
    {
        auto c = file.connect();
        for (std::size_t i = 0; i < names.size(); ++i) {
            const std::string number = "F" + std::to_string(i);
            c->execute("insert into 影片资料 (影片编号, 影片名称, 导演) values (?, ?, ?)",
                       {dbvalue(number), dbvalue(names[i]), dbvalue(std::string(i % 2 ? "张艺谋" : "李安"))});
            c->execute("insert into 演员 (演员, 影片编号) values ('巩俐', ?)", {dbvalue(number)});
        }
    }
    copy_all_tables(file, t.db());
    auto s = t.db().connect();
    {
        dbstmt q(*s, "select 影片名称 from 影片资料 order by rowid");
        for (const auto& n : names) {
            ASSERT_TRUE(q.step());
            EXPECT_EQ(q.get(0).value_or("(null)"), n);
        }
        EXPECT_FALSE(q.step());
    }
    const auto count = [&](const std::string& sql) {
        dbstmt q(*s, sql);
        return q.step() ? q.integer(0) : -1;
    };
    EXPECT_EQ(count("select 次数 from 导演名单 where 名 = '李安'"), 3);
    EXPECT_EQ(count("select 次数 from 演员名单 where 名 = '巩俐'"), 6);
    EXPECT_EQ(count("select count(distinct 行号) from 影片首字母"), 6);
    EXPECT_EQ(count("select count(*) from 检索待办"), 0);
    // The triggers count again once the copy is in.
    s->execute("insert into 影片资料 (影片编号, 影片名称, 导演) values ('N1', '新片', '李安')");
    EXPECT_EQ(count("select 次数 from 导演名单 where 名 = '李安'"), 4);
    EXPECT_EQ(count("select count(distinct 行号) from 影片首字母"), 7);
}

}  // namespace
