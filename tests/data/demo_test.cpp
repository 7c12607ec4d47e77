// The demo data: a second run adds to the first instead of colliding with it.
#include <gtest/gtest.h>

#include "data/demo.h"
#include "testdb.h"

using namespace rentora;
using rentora::testing::testdb;

TEST(demo, a_second_run_numbers_its_films_and_members_after_the_first) {
    testdb t;
    RENTORA_FILE_ONLY(t);
    fill_demo(t.db(), demosize{3, 2});
    // A shop's own film and member, with numbers of the demo's shape, come first.
    t.exec("insert into 影片资料 (影片编号, 影片名称) values ('F0000009', '英雄')");
    t.exec("insert into 客户 (客户号, 客户姓名) values ('0007', '王五')");
    fill_demo(t.db(), demosize{2, 2});
    EXPECT_EQ(t.count("影片资料"), 6);
    EXPECT_EQ(t.count("演员"), 15);
    EXPECT_EQ(t.count("客户"), 5);
    EXPECT_EQ(t.value("select 影片名称 from 影片资料 where 影片编号 = 'F0000010'"), demo_name(10));
    EXPECT_EQ(t.value("select 影片名称 from 影片资料 where 影片编号 = 'F0000011'"), demo_name(11));
    EXPECT_EQ(t.value("select 客户姓名 from 客户 where 客户号 = '9'"), demo_member(9));
    // The new rentals name the new members, never the first run's.
    EXPECT_EQ(t.value("select count(*) from 客户日志 where 影片编号 >= 'F0000010' and 客户姓名 not in (?, ?)",
                      {dbvalue(demo_member(8)), dbvalue(demo_member(9))}),
              "0");
    // The basic-data lists are filled once.
    EXPECT_EQ(t.value("select count(*) from 影片类型"), "8");
}
