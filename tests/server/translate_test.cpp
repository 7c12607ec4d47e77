// The one change a statement undergoes on its way to the server: its values' marks.
#include <gtest/gtest.h>

#include "engine/server/serverengine.h"

using rentora::pg_translate;

TEST(translate, only_the_marks_of_values_change) {
    struct tcase {
        const char* program;
        const char* server;
        int values;
    };
    const tcase cases[] = {
        // values travel as $n, but a ? inside quotes is text
        {"update 客户 set 电话 = ? where 客户号 = '?' and 客户姓名 = ?",
         "update 客户 set 电话 = $1 where 客户号 = '?' and 客户姓名 = $2", 2},
        {"select count(*) from \"a?b\" where x = ?", "select count(*) from \"a?b\" where x = $1", 1},
        // nothing else of a statement is touched: not its star, its case or its words
        {"select * from 客户 where 客户号 = 'Ab''?' AND 电话 GLOB ?",
         "select * from 客户 where 客户号 = 'Ab''?' AND 电话 GLOB $1", 1},
        {"BEGIN IMMEDIATE", "BEGIN IMMEDIATE", 0},
    };
    for (const auto& c : cases) {
        const auto st = pg_translate(c.program);
        EXPECT_EQ(st.sql, c.server) << c.program;
        EXPECT_EQ(st.values, c.values) << c.program;
        EXPECT_TRUE(st.paged.empty()) << c.program;
    }
}
