// Reads on the server come a page at a time: a result longer than a page, or
// than several, brings every row once and in order, and a pick list whose
// sample of 200 rows is full still ranks as the file does.
#include <gtest/gtest.h>

#include <cstdio>

#include "picks.h"
#include "store/dblink.h"
#include "store/searchindex.h"
#include "store/store.h"
#include "testdb.h"

using namespace rentora;
using rentora::testing::names;
using rentora::testing::testdb;

namespace {

std::string numbered(const char* pattern, int i) {
    char buf[64];
    std::snprintf(buf, sizeof buf, pattern, i);
    return buf;
}

// The films F0001… in one write, as the program writes (which fills the initials).
void films(testdb& t, int n, const char* name_pattern, int first = 1, long long stock = 5) {
    dbtxn txn(t.db());
    for (int i = first; i < first + n; ++i) {
        t.db().transaction_connection()->execute(
            "insert into 影片资料 (影片编号, 影片名称, 总数) values (?, ?, ?)",
            {dbvalue(numbered("F%04d", i)), dbvalue(numbered(name_pattern, i)), dbvalue(stock)});
    }
    txn.commit();
}

TEST(serverpages, a_result_of_several_pages_brings_every_row_once_in_order) {
    testdb t;
    if (!t.onserver()) GTEST_SKIP() << "needs the throwaway server";
    films(t, 650, "影片%04d");
    films(t, 50, "别的%04d", 651, 1);
    const struct {
        const char* sql;
        dbparams params;
        int rows, first;
    } cases[] = {
        {"select * from 影片资料", {}, 700, 1},  // 64, 512, then the rest
        {"select * from 影片资料 where 总数 = ?", {dbvalue(5LL)}, 650, 1},
        {"select * from 影片资料 where 总数 = ?", {dbvalue(1LL)}, 50, 651},
        {"select * from 影片资料 where rowid > ?", {dbvalue(600LL)}, 100, 601},  // from the middle
    };
    for (const auto& c : cases) {
        dblink link(t.db());
        dbclose closer(link);
        link.opendb(c.sql, c.params);
        int n = 0;
        for (; !link.myrec.eof(); link.myrec.movenext()) {
            EXPECT_EQ(link.myrec.text("影片编号"), numbered("F%04d", c.first + n)) << c.sql << " row " << n;
            ++n;
        }
        EXPECT_EQ(n, c.rows) << c.sql;
    }
}

TEST(serverpages, a_percent_typed_among_many_names_is_matched_as_itself) {
    testdb t;
    if (!t.onserver()) GTEST_SKIP() << "needs the throwaway server";
    films(t, 300, "五折%%%04d");       // a part: 五折%0001 …
    films(t, 250, "%%%04d优惠", 301);  // a start: %0301优惠 …
    films(t, 100, "原价%04d", 551);    // no percent at all
    const auto got = names(pick_names(t.db(), "影片名称", "%"));
    std::vector<std::string> want;
    for (int i = 301; i < 321; ++i) want.push_back(numbered("%%%04d优惠", i));
    EXPECT_EQ(got, want);
    // Only parts: the sample of 200 is full, and twenty of them are shown.
    const auto parts = names(pick_names(t.db(), "影片名称", "折%"));
    ASSERT_EQ(parts.size(), 20u);
    for (const auto& p : parts) EXPECT_EQ(p.rfind("五折%", 0), 0u) << p;
    EXPECT_TRUE(names(pick_names(t.db(), "影片名称", "价%")).empty());
}

}  // namespace
