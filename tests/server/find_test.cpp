// Find as you type with the data on the server: how the server keeps its index
// of names (its queue, its counted lists of people). The ranking, the same as
// the file's, is checked on both engines in ranking_test.cpp.
#include <gtest/gtest.h>

#include "engine/server/pgschema.h"
#include "picks.h"
#include "store/searchindex.h"
#include "store/store.h"
#include "store/upgrade.h"
#include "testdb.h"

using namespace rentora;
using rentora::testing::names;
using rentora::testing::testdb;

namespace {

// A write as the program makes it: one transaction, which fills the initials.
void write(testdb& t, const std::string& sql, const dbparams& params = {}) {
    dbtxn txn(t.db());
    t.db().transaction_connection()->execute(sql, params);
    txn.commit();
}

// A name written behind the program's back is found by its initials after the
// next start, and after a rebuild.
TEST(serverfind, a_write_behind_the_programs_back_is_indexed_at_the_next_start) {
    testdb t;
    if (!t.onserver()) GTEST_SKIP() << "needs the throwaway server";
    t.exec("insert into 影片资料 (影片编号, 影片名称) values ('F8', '无间道')");
    refresh_search_index(t.db());
    EXPECT_EQ(names(pick_names(t.db(), "影片名称", "wjd")), std::vector<std::string>{"无间道"});
    reindex(t.db());
    EXPECT_EQ(names(pick_names(t.db(), "影片名称", "wjd")), std::vector<std::string>{"无间道"});
}

// Initials are filled for many rows at once, a few statements for every few
// hundred rows: each row gets every spelling of its name as it is at the
// commit, once however often it was written, and a deleted row none.
TEST(serverfind, many_names_in_one_commit_get_their_initials_once) {
    testdb t;
    if (!t.onserver()) GTEST_SKIP() << "needs the throwaway server";
    dbtxn txn(t.db());
    auto conn = t.db().transaction_connection();
    conn->execute(
        "insert into 影片资料 (影片编号, 影片名称) select 'G' || i, '英雄' || i from generate_series(1, 1300) i");
    conn->execute("update 影片资料 set 影片名称 = '银行' || substr(影片编号, 2) where 影片编号 in ('G1', 'G2')");
    conn->execute("delete from 影片资料 where 影片编号 = 'G3'");
    txn.commit();
    EXPECT_EQ(t.value("select count(*) from 影片首字母 where 首字母 like 'yx%'"), "1299");  // 银行 reads yh and yx
    EXPECT_EQ(t.value("select count(*) from 影片首字母 where 首字母 like 'yh%'"), "2");
    EXPECT_EQ(t.value("select count(distinct 行号) from 影片首字母"), "1299");
    EXPECT_EQ(t.value("select count(*) from 检索待办"), "0");
    EXPECT_EQ(names(pick_names(t.db(), "影片名称", "yh1")), std::vector<std::string>{"银行1"});
    EXPECT_EQ(names(pick_names(t.db(), "影片名称", "yx1299")), std::vector<std::string>{"英雄1299"});
}

// The server counts the films that hold each director and actor through
// every write, and a server made before the lists had them gets them, counted,
// at its next start.
TEST(serverfind, the_lists_of_people_are_counted_and_added_to_an_older_server) {
    testdb t;
    if (!t.onserver()) GTEST_SKIP() << "needs the throwaway server";
    RENTORA_OWNER_ONLY(t);
    write(t,
          "insert into 影片资料 (影片编号, 影片名称, 导演) values ('F1', '大话西游', '刘镇伟'), "
          "('F2', '长江七号', '周星驰'), ('F3', '赌侠', '刘镇伟')");
    write(t,
          "insert into 演员 (演员, 影片编号) values ('周星驰', 'F1'), ('周星驰', 'F2'), ('吴孟达', 'F1'), "
          "('张学友', 'F3')");
    EXPECT_EQ(t.value("select 次数 from 演员名单 where 名 = '周星驰'"), "2");
    write(t, "delete from 演员 where 影片编号 = 'F1'");
    EXPECT_EQ(t.value("select 次数 from 演员名单 where 名 = '周星驰'"), "1");
    EXPECT_EQ(t.value("select count(*) from 演员名单 where 名 = '吴孟达'"), "0");
    EXPECT_EQ(t.value("select 次数 from 导演名单 where 名 = '刘镇伟'"), "2");

    for (const char* drop : {"drop table \"导演名单\" cascade", "drop table \"演员名单\" cascade",
                             "drop table \"导演首字母\"", "drop table \"演员首字母\"",
                             "drop function \"导演名单计数\"() cascade", "drop function \"演员名单计数\"() cascade"}) {
        t.exec(drop);
    }
    upgrade_server_schema(t.db());
    EXPECT_EQ(names(pick_names(t.db(), "演员", "zx")), (std::vector<std::string>{"周星驰", "张学友"}));
    EXPECT_EQ(names(pick_names(t.db(), "导演", "zxc")), std::vector<std::string>{"周星驰"});
    EXPECT_EQ(t.value("select 次数 from 导演名单 where 名 = '刘镇伟'"), "2");
}

}  // namespace
