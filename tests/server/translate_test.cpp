// The file's dialect as the server gets it.
#include <gtest/gtest.h>

#include "data/serverengine.h"

using rentora::pg_translate;

TEST(translate, each_statement_reaches_the_server_as_expected) {
    struct tcase {
        const char* file;
        const char* server;
    };
    const tcase cases[] = {
        // values travel as $n, but a ? inside quotes is text
        {"update 客户 set 电话 = ? where 客户号 = '?' and 客户姓名 = ?",
         "update 客户 set 电话 = $1 where 客户号 = '?' and 客户姓名 = $2"},
        {"select count(*) from \"a?b\" where x = ?", "select count(*) from \"a?b\" where x = $1"},
        // the star names the table's own columns, in order, never the rowid column
        {"select * from 客户日志 where 客户姓名 = ? order by rowid",
         "select \"客户姓名\",\"影片编号\",\"借盘时期\" from 客户日志 where 客户姓名 = $1 order by rowid"},
        {"select rowid, * from \"影片类型\" order by rowid desc limit 1",
         "select rowid,\"影片类型\" from \"影片类型\" order by rowid desc limit 1"},
        // an insert without names leaves the rowid to the server and hands it back
        {"insert into 影片类型 values (?)", "insert into 影片类型 (\"影片类型\") values ($1) returning rowid"},
        {"insert into 自定义 (购买价格, 出租价格) values (0, 0)",
         "insert into 自定义 (购买价格, 出租价格) values (0, 0) returning rowid"},
        {"select * from 客户 where 客户号 not glob '*[^0-9]*' order by rowid",
         "select \"客户号\",\"客户姓名\",\"电话\",\"OICQ\",\"Email\" from 客户 where 客户号 !~ '^.*[^0-9].*$' order by "
         "rowid"},
        {"BEGIN IMMEDIATE", "BEGIN"},
        // what the translation does not know passes as it is
        {"select * from 无此表 where a = ?", "select * from 无此表 where a = $1"},
    };
    for (const auto& c : cases) EXPECT_EQ(pg_translate(c.file).sql, c.server) << c.file;
}

TEST(translate, a_plain_select_is_read_a_page_at_a_time_in_the_order_rows_were_added) {
    const auto st = pg_translate("select rowid, * from 影片格式 where 影片格式 = ?");
    EXPECT_EQ(st.values, 1);
    EXPECT_EQ(st.paged,
              "select * from (select rowid,\"影片格式\", rowid as _k from 影片格式 where 影片格式 = $1) q "
              "where q._k > $2 order by q._k limit $3");
    EXPECT_TRUE(pg_translate("select * from 影片格式 order by rowid").paged.empty());
}
