// Backup and restore when the data lives on the server keep their screens:
// a backup is a cd.mdb of the server's data; a restore replaces the server's data whole.
#include <gtest/gtest.h>

#include <algorithm>

#include "faultvfs.h"
#include "shell/backup.h"
#include "store/schema.h"
#include "store/store.h"
#include "testdb.h"

using namespace rentora;
using rentora::testing::dumpstate;
using rentora::testing::faultvfs;
using rentora::testing::tempfolder;
using rentora::testing::testdb;

namespace {

// The films of a cd.mdb file, read as the program reads a file.
std::vector<std::string> filmsin(const std::filesystem::path& path) {
    // The store is opened on the file's folder for its password, and the path is given separately,
    // so the same helper also reads a file not called cd.mdb, such as the .bak copy.
    store keys(path.parent_path(), testdb::dbpassword, pwcost::minimum());
    auto conn = keys.connect(path);
    dbstmt q(*conn, "select 影片编号 from 影片资料 order by rowid");
    std::vector<std::string> out;
    while (q.step()) out.push_back(q.get(0).value_or(""));
    return out;
}

// A skip in SetUp also skips the test body. Each test gets a new fixture object, and with it a new
// database and an empty folder to pick.
struct serverbackup : ::testing::Test {
    testdb t;
    tempfolder picked;
    void SetUp() override {
        if (!t.onserver()) GTEST_SKIP() << "needs the throwaway server";
        t.addfilm("F1", "英雄", 5, {"李连杰"});
        t.addfilm("F2", "无间道", 3);
    }
    bool backup() {
        // The answers are replaced, not added to, so nothing left from an earlier call can be
        // picked.
        t.folders.answers = {picked.path().string()};
        return dbcopy(t.ctx()).backup();
    }
    bool restore() {
        t.folders.answers = {picked.path().string()};
        return dbcopy(t.ctx()).restore();
    }
};

TEST_F(serverbackup, a_backup_is_a_sound_file_of_the_server_data_and_a_restore_brings_it_back_whole) {
    RENTORA_OWNER_ONLY(t);
    ASSERT_TRUE(backup()) << t.msg.last();
    EXPECT_EQ(filmsin(picked.path() / "cd.mdb"), (std::vector<std::string>{"F1", "F2"}));
    std::string why;
    EXPECT_TRUE(check_file(t.db(), picked.path() / "cd.mdb", &why)) << why;
    const auto saved = dumpstate(t);
    // One row too many and one changed value: a restore that only added or only updated rows would
    // leave one of them behind, so equality with the saved state requires a full replacement.
    t.addfilm("F3", "大话西游", 1);
    t.exec("update 影片资料 set 总数 = 0 where 影片编号 = 'F1'");
    ASSERT_TRUE(restore()) << t.msg.last();
    EXPECT_EQ(dumpstate(t), saved);
    // What the server held before is kept beside the program.
    EXPECT_EQ(filmsin(t.folder() / ("cd.mdb." + t.clock.now + ".bak")), (std::vector<std::string>{"F1", "F2", "F3"}));
}

TEST_F(serverbackup, a_restore_the_user_declines_or_a_foreign_file_changes_nothing) {
    ASSERT_TRUE(backup());
    const auto before = dumpstate(t);
    t.msg.answers = {false};
    EXPECT_FALSE(restore());
    EXPECT_EQ(dumpstate(t), before);
    {
        store file(picked.path(), testdb::dbpassword, pwcost::minimum());
        // The file is a real backup with one trigger added, which would delete the films at the
        // next rental. Its tables are as they should be, so the refusal has to come from looking
        // beyond them. The block ends before the restore opens the file.
        file.connect()->execute("create trigger wipe after insert on 客户日志 begin delete from 影片资料; end");
    }
    EXPECT_FALSE(restore());
    EXPECT_NE(t.msg.last().find("服务器上的数据没有改变"), std::string::npos) << t.msg.last();
    EXPECT_EQ(dumpstate(t), before);
}

// The question comes before the chosen file is copied or checked, so that no
// progress window lies over it; a no shows none at all.
TEST_F(serverbackup, a_restore_asks_first_and_only_then_shows_its_progress) {
    RENTORA_OWNER_ONLY(t);
    ASSERT_TRUE(backup());
    std::vector<std::size_t> askedwhen;  // the questions asked by each report of progress
    const auto restorewatched = [&] {
        t.folders.answers = {picked.path().string()};
        // Returning true lets the work go on. Each report notes how many questions had been asked
        // by then, so a 0 in the list would mean progress was shown before the question.
        return dbcopy(t.ctx()).restore([&](std::uint64_t, std::uint64_t) {
            askedwhen.push_back(t.msg.asked.size());
            return true;
        });
    };
    t.msg.answers = {false};
    EXPECT_FALSE(restorewatched());
    EXPECT_EQ(t.msg.asked.size(), 1u);
    EXPECT_TRUE(askedwhen.empty());
    // Cleared so that the accepted restore counts from zero again and its reports can be compared
    // with exactly 1.
    t.msg.asked.clear();
    ASSERT_TRUE(restorewatched()) << t.msg.last();
    ASSERT_EQ(t.msg.asked.size(), 1u);
    EXPECT_NE(t.msg.asked[0].find("确定要恢复吗？"), std::string::npos) << t.msg.asked[0];
    ASSERT_FALSE(askedwhen.empty());
    // All entries must be 1: the count of ones equals the length of the list, which was just shown
    // not to be empty.
    EXPECT_EQ(std::count(askedwhen.begin(), askedwhen.end(), 1u), static_cast<long>(askedwhen.size()));
}

TEST_F(serverbackup, a_server_that_goes_away_mid_restore_keeps_its_data_whole) {
    RENTORA_OWNER_ONLY(t);
    ASSERT_TRUE(backup());
    // Makes the server differ from the backup, so a restore that stayed half done would show in
    // the dump.
    t.exec("delete from 演员");
    const auto before = dumpstate(t);
    int runs = 0;
    // Each round allows one more write than the last and expects the server unchanged after a cut.
    // The first round that is not cut must succeed, and it ends the loop.
    for (long n = 0;; ++n) {
        faultvfs vfs;
        vfs.failafter(n);
        const bool done = restore();
        const bool tripped = vfs.tripped();
        vfs.failafter(-1);
        ++runs;
        if (!tripped) {
            EXPECT_TRUE(done);
            break;
        }
        EXPECT_FALSE(done) << "cut at write " << n;
        EXPECT_EQ(dumpstate(t), before) << "cut at write " << n;
    }
    // More than three runs means at least three were cut, so the loop did not pass by succeeding
    // at once.
    EXPECT_GT(runs, 3);
    // The film F1 came with one actor, whose row was deleted above; only the completed restore can
    // have brought it back.
    EXPECT_EQ(t.value("select count(*) from 演员"), "1");
}

}  // namespace

namespace {

TEST(serverupgrade, a_server_database_from_before_the_journal_gets_it_in_one_go) {
    testdb t;
    if (!t.onserver()) GTEST_SKIP() << "needs the throwaway server";
    RENTORA_OWNER_ONLY(t);
    // PostgreSQL drops a table's indexes with it. The index on 影片资料 belongs to a table that stays,
    // so it has to be dropped by itself.
    t.exec("drop table 交易记录");
    t.exec("drop index 影片资料_总数");
    t.addfilm("F1", "英雄", 5);
    upgrade_database(t.db());
    EXPECT_EQ(t.value("select count(*) from 交易记录"), "0");
    // Limited to the schema this connection works in, so an index of the same name in another
    // schema is not counted.
    EXPECT_EQ(t.value("select count(*) from pg_catalog.pg_indexes where indexname = '影片资料_总数' and schemaname = "
                      "current_schema()"),
              "1");
    EXPECT_EQ(t.value("select 影片名称 from 影片资料"), "英雄");
    upgrade_database(t.db());  // a second start finds nothing to do
    EXPECT_EQ(t.value("select count(*) from 交易记录"), "0");
}

}  // namespace
