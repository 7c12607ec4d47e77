// The demo data: a second run adds to the first instead of colliding with it.
#include <gtest/gtest.h>

#include "data/dbconn.h"
#include "data/dberror.h"
#include "engine/file/fileengine.h"
#include "faultvfs.h"
#include "store/demo.h"
#include "store/maintenance.h"
#include "store/searchindex.h"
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

// The index is built with its sorts in files; the connection then goes back to
// the store as it was: temporary data in memory, each name written indexed at once.
TEST(demo, the_connection_it_gives_back_is_as_it_was) {
    testdb t;
    RENTORA_FILE_ONLY(t);
    fill_demo(t.db(), demosize{3, 2});
    auto conn = t.db().connect();
    dbstmt q(*conn, "pragma temp_store");
    ASSERT_TRUE(q.step());
    EXPECT_EQ(q.integer(0), 0);
    conn->execute("insert into 影片资料 (影片编号, 影片名称) values ('F9', '英雄')");
    EXPECT_FALSE(fileengine::of(*conn)->index_stale());
    EXPECT_EQ(t.value("select count(*) from 检索待办"), "0");
}

// The demo and a rebuild of the name index write much and drop much: the file
// is compacted after them, with no page left free, and keeps every row.
TEST(demo, the_demo_and_a_rebuild_leave_no_free_pages) {
    testdb t;
    RENTORA_FILE_ONLY(t);
    fill_demo(t.db(), demosize{2000, 200});
    EXPECT_EQ(t.value("pragma freelist_count"), "0");
    t.exec("delete from 演员 where rowid % 2 = 0");
    EXPECT_NE(t.value("pragma freelist_count"), "0");
    reindex(t.db());
    compact(t.db());
    EXPECT_EQ(t.value("pragma freelist_count"), "0");
    EXPECT_EQ(t.count("演员"), 3000);
    EXPECT_EQ(t.value("pragma integrity_check"), "ok");
}

// A compaction failing at any write leaves the file as it was: every row, sound.
TEST(demo, a_compaction_failing_at_any_write_leaves_the_file_as_it_was) {
    testdb t;
    RENTORA_FILE_ONLY(t);
    fill_demo(t.db(), demosize{60, 10});
    t.exec("delete from 影片资料 where rowid % 3 = 0");
    const long long films = t.count("影片资料");
    rentora::testing::faultvfs vfs;
    for (long n = 0;; ++n) {
        SCOPED_TRACE(n);
        vfs.failafter(n);
        bool failed = false;
        try {
            compact(t.db());
        } catch (const dberror&) {
            failed = true;
        }
        const bool tripped = vfs.tripped();
        vfs.failafter(-1);
        EXPECT_EQ(failed, tripped);
        EXPECT_EQ(t.count("影片资料"), films);
        EXPECT_EQ(t.value("pragma integrity_check"), "ok");
        if (!tripped) break;
        ASSERT_LT(n, 5000);
    }
    EXPECT_EQ(t.value("pragma freelist_count"), "0");
}
