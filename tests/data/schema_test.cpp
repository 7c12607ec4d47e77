/*
 * Checks the layout of a newly made database and the refusals that protect it. The columns are
 * read back from the file through columns_of and compared with a list written out by hand, then
 * with what schema_tables() says, so a change of the schema has to be made in both places. Further
 * tests cover the first rows, the use of indexes, unique numbers, and which files creating and
 * checking turn down. Each test builds its own testdb, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "data/dberror.h"
#include "store/schema.h"
#include "testdb.h"

using namespace rentora;
using rentora::testing::testdb;

namespace {

std::vector<std::string> columns_of(testdb& t, const std::string& table) {
    std::vector<std::string> out;
    for (const auto& row : t.rows("pragma table_info(" + quoteid(table) + ")")) {
        // cid|name|type|notnull|default|pk
        const auto a = row.find('|') + 1;
        const auto b = row.find('|', a);
        const auto c = row.find('|', b + 1);
        out.push_back(row.substr(a, b - a) + " " + row.substr(b + 1, c - b - 1));
    }
    return out;
}

TEST(schema, the_tables_have_their_columns_in_table_order_with_their_types) {
    testdb t;
    // The list has 15 tables, the same number the count from sqlite_master must give, so a new
    // table needs an entry here and a higher count there. Columns are compared in order, and a
    // column that moved fails like one that is missing.
    const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
        {"影片资料",
         {"影片编号 TEXT", "影片名称 TEXT", "时间长度 INTEGER", "导演 TEXT", "发行年度 INTEGER", "影片介绍 TEXT",
          "购买价格 INTEGER", "影片类型 TEXT", "影片语言 TEXT", "影片格式 TEXT", "总数 INTEGER", "出租价格 INTEGER"}},
        {"演员", {"演员 TEXT", "影片编号 TEXT"}},
        {"客户", {"客户号 TEXT", "客户姓名 TEXT", "电话 TEXT", "OICQ TEXT", "Email TEXT"}},
        {"客户日志", {"客户姓名 TEXT", "影片编号 TEXT", "借盘时期 TEXT"}},
        {"管理员", {"名字 TEXT", "密码 TEXT", "级别 TEXT", "解屏密码 TEXT"}},
        {"影片类型", {"影片类型 TEXT"}},
        {"影片格式", {"影片格式 TEXT"}},
        {"影片语言", {"影片语言 TEXT"}},
        {"自定义", {"购买价格 INTEGER", "出租价格 INTEGER"}},
        {"交易记录",
         {"交易时间 TEXT", "交易类型 TEXT", "影片编号 TEXT", "影片名称 TEXT", "客户姓名 TEXT", "金额 INTEGER",
          "管理员 TEXT", "借盘时期 TEXT"}},
        {"撤销记录", {"交易号 INTEGER", "撤销号 INTEGER"}},
        {"柜台记录", {"交易号 INTEGER", "柜台 TEXT"}},
        {"盘点", {"编号 INTEGER", "开始时间 TEXT", "管理员 TEXT"}},
        {"盘点清点", {"影片编号 TEXT", "清点时间 TEXT", "管理员 TEXT"}},
        {"交班记录",
         {"管理员 TEXT", "开始时间 TEXT", "结束时间 TEXT", "应有现金 INTEGER", "清点现金 INTEGER", "差额 INTEGER",
          "备注 TEXT"}},
    };
    // Beside them, only the name search index's own tables.
    EXPECT_EQ(t.value("select count(*) from sqlite_master where type = 'table' and "
                      "name not in ('检索状态', '检索待办', '导演名单', '演员名单') and "
                      "substr(name, 1, 4) not in ('影片检索', '客户检索', '导演检索', '演员检索') and "
                      "name not in ('影片首字母', '客户首字母', '导演首字母', '演员首字母') and "
                      "name not in ('影片拼写', '客户拼写', '导演拼写', '演员拼写')"),
              "15");
    // This direction finds a listed table that is missing or different; an extra table is found
    // only by the count above. The loop after it compares just the number of columns.
    for (const auto& [table, cols] : expected) EXPECT_EQ(columns_of(t, table), cols) << table;
    // The schema's own description agrees with the file.
    for (const auto& tbl : schema_tables()) EXPECT_EQ(columns_of(t, tbl.name).size(), tbl.columns.size());
}

TEST(schema, a_new_file_has_one_price_row_and_a_senior_administrator_with_hashes) {
    testdb t;
    // Both prices start at 0, and exactly one row may exist.
    EXPECT_EQ(t.rows("select * from 自定义"), (std::vector<std::string>{"0|0"}));
    EXPECT_EQ(t.value("select 级别 from 管理员 where 名字 = '店长'"), "高级管理员");
    // The prefix "$argon2id$" is 10 characters long, so the two pieces joined show that both the
    // login and the unlock password are stored as hashes.
    EXPECT_EQ(t.value("select substr(密码, 1, 10) || substr(解屏密码, 1, 10) from 管理员"), "$argon2id$$argon2id$");
}

TEST(schema, key_columns_are_indexed_so_lookups_do_not_scan) {
    testdb t;
    const std::pair<const char*, const char*> lookups[] = {
        {"select * from 影片资料 where 影片名称 = 'x'", "影片名称"},
        {"select * from 影片资料 where 影片编号 = 'x'", "影片编号"},
        {"select * from 演员 where 影片编号 = 'x'", "影片编号"},
        {"select * from 客户日志 where 客户姓名 = 'x' and 影片编号 = 'y'", "客户姓名"},
        {"select * from 客户 where 客户号 = 'x'", "客户号"},
        {"select * from 客户 where 客户姓名 = 'x'", "客户姓名"},
        {"select * from 管理员 where 名字 = 'x'", "名字"},
    };
    for (const auto& [sql, column] : lookups) {
        // The statement is only planned, not run, so empty tables do not matter. The first row of
        // the plan tells how the table is reached.
        const auto plan = t.rows(std::string("explain query plan ") + sql);
        ASSERT_FALSE(plan.empty());
        // A full scan of the table has no "USING INDEX" in its plan. The column must be named as
        // well, since an index on some other column would not serve the lookup.
        EXPECT_NE(plan.front().find("USING INDEX"), std::string::npos) << sql << ": " << plan.front();
        EXPECT_NE(plan.front().find(column), std::string::npos) << sql;
    }
}

TEST(schema, film_and_member_numbers_are_unique_under_the_case_rule) {
    testdb t;
    t.addfilm("AB1", "甲");
    // ab1 equals AB1 under the rule for film numbers, although the title differs.
    EXPECT_THROW(t.addfilm("ab1", "乙"), dberror);
    t.exec("insert into 客户 (客户号, 客户姓名) values ('7', '张三')");
    EXPECT_THROW(t.exec("insert into 客户 (客户号, 客户姓名) values ('7', '李四')"), dberror);
    // Names are not keys: two films may share one.
    EXPECT_NO_THROW(t.addfilm("AB2", "甲"));
}

TEST(schema, creating_never_replaces_an_existing_file) {
    testdb t;
    t.addfilm("A1", "甲");
    EXPECT_THROW(create_database(t.db()), dberror);
    // Besides the exception, the film must still be there: a refusal that came after the file was
    // emptied would fail here.
    EXPECT_EQ(t.count("影片资料"), 1);
}

TEST(schema, check_database_accepts_ours_and_says_why_it_refuses_others) {
    testdb ours;
    std::string why;
    EXPECT_TRUE(check_database(ours.db().file(), "jq", &why)) << why;
    EXPECT_FALSE(check_database(ours.db().file(), "xx", &why));
    // With a wrong password the reason is the exact text for the user, and it replaces whatever
    // why held before.
    EXPECT_EQ(why, "数据库密码错误，无法打开 cd.mdb！！！");

    testdb other;
    // The password is right here and only a table is missing, so the reason has to name that
    // table.
    other.exec("drop table 演员");
    EXPECT_FALSE(check_database(other.db().file(), "jq", &why));
    EXPECT_NE(why.find("演员"), std::string::npos);

    rentora::testing::tempfolder junk;
    // One page of plain bytes that was never a database. Only the refusal is checked, not its
    // wording, because to the cipher such bytes look much like a file with another key.
    std::ofstream(junk.path() / "cd.mdb") << std::string(4096, 'x');
    EXPECT_FALSE(check_database(junk.path() / "cd.mdb", "jq", &why));
}

}  // namespace
