// Find as you type with the data on the server: the same ranking as the file,
// every reading's initials, typed text matched as itself, writes found at once.
#include <gtest/gtest.h>

#include "data/pgschema.h"
#include "data/searchindex.h"
#include "data/store.h"
#include "picks.h"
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

TEST(serverfind, picks_rank_as_on_the_file_and_follow_every_write) {
    testdb t;
    if (!t.onserver()) GTEST_SKIP() << "needs the throwaway server";
    for (const auto& [number, name] : std::vector<std::pair<std::string, std::string>>{{"F1", "大话西游"},
                                                                                       {"F2", "长江七号"},
                                                                                       {"F3", "50%_off"},
                                                                                       {"F4", "银行家"},
                                                                                       {"F5", "西游记"},
                                                                                       {"F6", "Matrix"},
                                                                                       {"F7", "500 off"},
                                                                                       {"F9", "鬼\"马\\"}}) {
        write(t, "insert into 影片资料 (影片编号, 影片名称, 影片格式) values (?, ?, 'DVD')",
              {dbvalue(number), dbvalue(name)});
    }
    write(t, "insert into 客户 (客户号, 客户姓名) values ('1', '张三')");
    struct pcase {
        const char* column;
        const char* typed;
        std::vector<std::string> shown;
    };
    const pcase cases[] = {
        {"影片名称", "大话", {"大话西游"}},
        {"影片名称", "DHXY", {"大话西游"}},  // initials, case aside
        {"影片名称", "cjqh", {"长江七号"}},  // both readings of 长
        {"影片名称", "zjqh", {"长江七号"}},
        {"影片名称", "yh", {"银行家"}},                // 行 read háng
        {"影片名称", "西游", {"西游记", "大话西游"}},  // a start before a part
        {"影片名称", "%_", {"50%_off"}},               // matched as themselves
        {"影片名称", "0%", {"50%_off"}},
        {"影片名称", "matrix", {"Matrix"}},
        {"影片名称", "'", {}},
        {"影片名称", "记", {"西游记"}},             // one character, the last of the name
        {"影片名称", "gm", {"鬼\"马\\"}},           // initials kept through a quote and a backslash
        {"影片名称", "T", {"大话西游", "Matrix"}},  // initials start (大 read tài), then contains
        {"客户姓名", "zs", {"张三"}},
        {"名字", "dz", {testdb::admin}},
    };
    for (const auto& c : cases) EXPECT_EQ(names(pick_names(t.db(), c.column, c.typed)), c.shown) << c.typed;
    EXPECT_EQ(pick_names(t.db(), "影片名称", "大话").at(0).detail, "F1　DVD");

    write(t, "update 影片资料 set 影片名称 = '霸王别姬' where 影片编号 = 'F1'");
    EXPECT_TRUE(pick_names(t.db(), "影片名称", "dhxy").empty());
    EXPECT_EQ(names(pick_names(t.db(), "影片名称", "bwbj")), std::vector<std::string>{"霸王别姬"});
    write(t, "delete from 影片资料 where 影片编号 = 'F1'");
    EXPECT_TRUE(pick_names(t.db(), "影片名称", "bwbj").empty());

    // A name written behind the program's back is found by its initials after the next start.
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

// Directors and actors on the server: each distinct name once, ranked as on
// the file, counted by the server's triggers through every write.
TEST(serverfind, people_rank_as_on_the_file_each_name_once) {
    testdb t;
    if (!t.onserver()) GTEST_SKIP() << "needs the throwaway server";
    write(t,
          "insert into 影片资料 (影片编号, 影片名称, 导演) values ('F1', '大话西游', '刘镇伟'), "
          "('F2', '长江七号', '周星驰'), ('F3', '赌侠', '刘镇伟')");
    write(t,
          "insert into 演员 (演员, 影片编号) values ('周星驰', 'F1'), ('周星驰', 'F2'), ('吴孟达', 'F1'), ('张学友', "
          "'F3'), "
          "('星野源', 'F3'), ('Stephen Chow', 'F3')");
    struct pcase {
        const char* column;
        const char* typed;
        std::vector<std::string> shown;
    };
    const pcase cases[] = {
        {"演员", "周", {"周星驰"}},
        {"演员", "zx", {"周星驰", "张学友"}},
        {"演员", "星", {"星野源", "周星驰"}},
        {"演员", "xc", {"周星驰"}},
        {"演员", "s", {"Stephen Chow", "星野源"}},
        {"演员", "CHOW", {"Stephen Chow"}},
        {"导演", "lzw", {"刘镇伟"}},
        {"导演", "镇", {"刘镇伟"}},
        {"导演", "z", {"周星驰", "刘镇伟"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(names(pick_names(t.db(), c.column, c.typed)), c.shown) << c.column << " " << c.typed;
    }
    write(t, "update 演员 set 演员 = '吴君如' where 演员 = '吴孟达'");
    EXPECT_TRUE(pick_names(t.db(), "演员", "wmd").empty());
    EXPECT_EQ(names(pick_names(t.db(), "演员", "wjr")), std::vector<std::string>{"吴君如"});
    write(t, "delete from 演员 where 影片编号 = 'F1'");
    EXPECT_EQ(names(pick_names(t.db(), "演员", "zxc")), std::vector<std::string>{"周星驰"});  // F2 holds him still
    write(t, "delete from 影片资料 where 影片编号 = 'F1'");
    EXPECT_EQ(names(pick_names(t.db(), "导演", "lzw")), std::vector<std::string>{"刘镇伟"});
    write(t, "update 影片资料 set 导演 = null where 影片编号 = 'F3'");
    EXPECT_TRUE(pick_names(t.db(), "导演", "lzw").empty());
    EXPECT_EQ(t.value("select 次数 from 演员名单 where 名 = '周星驰'"), "1");

    // A server made before the lists had them gets them, counted, at its next start.
    for (const char* drop : {"drop table \"导演名单\" cascade", "drop table \"演员名单\" cascade",
                             "drop table \"导演首字母\"", "drop table \"演员首字母\"",
                             "drop function \"导演名单计数\"() cascade", "drop function \"演员名单计数\"() cascade"}) {
        t.exec(drop);
    }
    upgrade_server_schema(t.db());
    EXPECT_EQ(names(pick_names(t.db(), "演员", "zx")), (std::vector<std::string>{"周星驰", "张学友"}));
    EXPECT_EQ(names(pick_names(t.db(), "导演", "zxc")), std::vector<std::string>{"周星驰"});
}

}  // namespace
