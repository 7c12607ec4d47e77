// The automatic backup of a counter whose setting asks for it, when the data
// lives on the server: a dated cd.mdb of the server's data, made beside the
// counter's own thread.
#include <gtest/gtest.h>

#include "autobackup/dated.h"
#include "autobackup/schedule.h"
#include "data/settings.h"
#include "store/store.h"
#include "testdb.h"

using namespace rentora;
using rentora::testing::tempfolder;
using rentora::testing::testdb;

namespace {

TEST(serverautobackup, the_counter_set_to_back_up_makes_a_dated_copy_of_the_server_data) {
    testdb t;
    if (!t.onserver()) GTEST_SKIP() << "needs the throwaway server";
    t.addfilm("F1", "英雄", 5);
    t.addfilm("F2", "无间道", 3);
    tempfolder stick;
    backupsettings s;
    s.folder = stick.path().string();
    write_backup_settings(t.folder(), s);
    autobackupdesk desk(t.db(), t.clock);
    EXPECT_EQ(desk.atstart(), "");
    desk.atexit({});
    EXPECT_EQ(desk.status(), "上次自动备份：2026-12-22 10:00（副本已逐页核对）");
    const auto copies = dated_copies(stick.path());
    ASSERT_EQ(copies.size(), 1u);
    store keys(stick.path(), testdb::dbpassword, pwcost::minimum());
    auto conn = keys.connect(copies.front().file);
    dbstmt q(*conn, "select 影片编号 from 影片资料 order by rowid");
    std::vector<std::string> films;
    while (q.step()) films.push_back(q.get(0).value_or(""));
    EXPECT_EQ(films, (std::vector<std::string>{"F1", "F2"}));
}

// Two counters set to make the server's copies: the first to start holds the
// job, the other says so and copies nothing, until the first has ended.
TEST(serverautobackup, one_counter_at_a_time_makes_the_servers_copies) {
    testdb t;
    if (!t.onserver()) GTEST_SKIP() << "needs the throwaway server";
    t.addfilm("F1", "英雄", 5);
    tempfolder stick, other_folder;
    backupsettings s;
    s.folder = stick.path().string();
    write_backup_settings(t.folder(), s);
    write_backup_settings(other_folder.path(), s);
    store other(other_folder.path(), testdb::dbpassword, pwcost::minimum());
    other.useserver(*t.db().server());
    {
        autobackupdesk first(t.db(), t.clock);
        EXPECT_EQ(first.atstart(), "");
        autobackupdesk second(other, t.clock);
        EXPECT_EQ(second.atstart(), "");
        EXPECT_EQ(second.status(), "服务器的自动备份由另一台柜台负责");
        second.reload();
        EXPECT_EQ(second.status(), "服务器的自动备份由另一台柜台负责");
        second.atexit({});
        EXPECT_TRUE(dated_copies(stick.path()).empty());
        first.atexit({});
        EXPECT_EQ(dated_copies(stick.path()).size(), 1u);
    }
    // The first counter closed: the next to start takes the job over.
    t.clock.time = "11:00:00";
    t.clock.now = "20261222-110000";
    autobackupdesk next(other, t.clock);
    next.atstart();
    EXPECT_EQ(next.status(), "正在自动备份数据库……");
    next.atexit({});
    EXPECT_EQ(dated_copies(stick.path()).size(), 2u);
}

}  // namespace
