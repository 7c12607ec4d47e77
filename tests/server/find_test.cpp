// Find as you type with the data on the server: the same ranking as the file,
// every reading's initials, typed text matched as itself, writes found at once.
#include <gtest/gtest.h>

#include "data/searchindex.h"
#include "data/store.h"
#include "testdb.h"

using namespace rentora;
using rentora::testing::testdb;

namespace {

std::vector<std::string> names(const std::vector<find::pick>& picks) {
    std::vector<std::string> out;
    for (const auto& p : picks) out.push_back(p.name);
    return out;
}

// A write as the program makes it: one transaction, which fills the initials.
void write(testdb& t, const std::string& sql, const dbparams& params = {}) {
    dbtxn txn(t.db());
    t.db().transaction_connection()->execute(sql, params);
    txn.commit();
}

TEST(serverfind, picks_rank_as_on_the_file_and_follow_every_write) {
    testdb t;
    if (!t.onserver()) GTEST_SKIP() << "needs the throwaway server";
    for (const auto& [number, name] : std::vector<std::pair<std::string, std::string>>{
             {"F1", "大话西游"}, {"F2", "长江七号"}, {"F3", "50%_off"}, {"F4", "银行家"}, {"F5", "西游记"},
             {"F6", "Matrix"}, {"F7", "500 off"}}) {
        write(t, "insert into 影片资料 (影片编号, 影片名称, 影片格式) values (?, ?, 'DVD')", {dbvalue(number), dbvalue(name)});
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
        {"影片名称", "yh", {"银行家"}},      // 行 read háng
        {"影片名称", "西游", {"西游记", "大话西游"}},  // a start before a part
        {"影片名称", "%_", {"50%_off"}},     // matched as themselves
        {"影片名称", "0%", {"50%_off"}},
        {"影片名称", "matrix", {"Matrix"}},
        {"影片名称", "'", {}},
        {"影片名称", "记", {"西游记"}},  // one character, the last of the name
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

}  // namespace
