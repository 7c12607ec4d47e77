/*
 * Brings database files that lack the later tables and indexes up to date, and checks that the
 * data they already held is unchanged. The additions are compared as a whole list of names, and
 * the older data as the rows of the tables not marked as added, read before and after. One test
 * repeats the upgrade with the failure moved one write further each time, which shows that it
 * happens entirely or not at all. The last two go through restore, which upgrades a file it
 * accepts and refuses one whose journal has the wrong columns.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "data/dberror.h"
#include "faultvfs.h"
#include "fixture.h"
#include "shell/backup.h"
#include "store/schema.h"
#include "testdb.h"

using namespace rentora;
using rentora::testing::additions_in;
using rentora::testing::cols;
using rentora::testing::makeolder;
using rentora::testing::testdb;

namespace {

// One table and five indexes. The list is compared with == against what additions_in returns, so
// the order counts as well as the names.
const std::vector<std::string> all_additions = {"交易记录",      "交易记录_出租", "交易记录_排行",
                                                "交易记录_收入", "客户日志_借盘", "影片资料_总数"};

// The rows of the nine tables an older file has.
std::vector<std::string> olddata(testdb& t) {
    std::vector<std::string> out;
    for (const auto& tbl : schema_tables()) {
        // Skipping the added tables lets the same call run before and after an upgrade and give
        // lists that can be compared.
        if (tbl.added) continue;
        for (auto& r : t.rows("select " + cols(tbl.name) + " from " + quoteid(tbl.name) + " order by rowid"))
            out.push_back(r);
    }
    return out;
}

TEST(upgrade, an_older_file_gets_the_journal_and_its_indexes_and_keeps_its_data) {
    testdb t;
    RENTORA_FILE_ONLY(t);
    t.addfilm("F1", "英雄", 5, {"甲"});
    t.exec("insert into 客户日志 (客户姓名, 影片编号, 借盘时期) values ('张三', 'F1', '2026-12-01')");
    makeolder(t);
    // Makes sure the file really lacks everything first; otherwise the check after the upgrade
    // would prove nothing.
    ASSERT_TRUE(additions_in(t).empty());
    const auto before = olddata(t);
    upgrade_database(t.db());
    EXPECT_EQ(additions_in(t), all_additions);
    EXPECT_EQ(olddata(t), before);
    EXPECT_EQ(t.value("pragma integrity_check"), "ok");
    // A file that is up to date is read, not written.
    rentora::testing::faultvfs vfs;
    // With 0 the very first write would fail, so an untripped vfs shows that none was tried.
    vfs.failafter(0);
    EXPECT_NO_THROW(upgrade_database(t.db()));
    EXPECT_FALSE(vfs.tripped());
}

TEST(upgrade, a_file_that_lacks_only_some_additions_gets_the_rest) {
    testdb t;
    RENTORA_FILE_ONLY(t);
    t.exec("drop index 交易记录_出租");
    t.exec("drop index 影片资料_总数");
    upgrade_database(t.db());
    EXPECT_EQ(additions_in(t), all_additions);
}

TEST(upgrade, every_failing_write_leaves_the_older_file_or_the_whole_upgrade) {
    testdb fixture;
    RENTORA_FILE_ONLY(fixture);
    fixture.addfilm("F1", "英雄", 5);
    makeolder(fixture);
    const auto data = olddata(fixture);
    testdb work(testdb::contents::nothing);
    work.db().adoptkeys(fixture.db());
    int before = 0, after = 0;
    rentora::testing::faultvfs vfs;
    // n is the number of writes let through before one fails. The loop ends at the first run that
    // needs no more than n, so each write of the upgrade has failed once by then.
    for (long n = 0;; ++n) {
        std::filesystem::remove(work.db().file());
        // A journal left by the previous round would be taken by SQLite as belonging to the fresh
        // copy and rolled back into it.
        std::filesystem::remove(work.folder() / "cd.mdb-journal");
        std::filesystem::copy_file(fixture.db().file(), work.db().file());
        vfs.failafter(n);
        try {
            upgrade_database(work.db());
        } catch (const dberror&) {
        }
        // Read before the fault is switched off; the checks below must be free to write, since
        // opening the file may first have to roll back the cut upgrade.
        const bool tripped = vfs.tripped();
        vfs.failafter(-1);
        ASSERT_EQ(work.value("pragma integrity_check"), "ok") << n;
        ASSERT_EQ(olddata(work), data) << n;
        const auto have = additions_in(work);
        if (have.empty())
            ++before;
        else if (have == all_additions)
            ++after;
        else
            ADD_FAILURE() << "write " << n << ": part of the upgrade stayed";
        if (!tripped) break;
    }
    // Only the last, undisturbed run may end with the whole upgrade; each run that was cut must
    // leave the older file.
    EXPECT_EQ(after, 1);
    EXPECT_GT(before, 0);
}

TEST(upgrade, restore_takes_a_file_with_or_without_the_journal_and_brings_it_up_to_date) {
    {
        testdb probe(testdb::contents::nothing);
        RENTORA_FILE_ONLY(probe);
    }
    for (const bool older : {true, false}) {
        testdb backup;
        backup.addfilm("B1", "备份的影片");
        if (older) makeolder(backup);
        testdb t;
        t.folders.answers.push_back(backup.folder().string());
        EXPECT_TRUE(dbcopy(t.ctx()).restore()) << older << ": " << t.msg.last();
        EXPECT_EQ(t.value("select 影片名称 from 影片资料"), "备份的影片") << older;
        EXPECT_EQ(additions_in(t), all_additions) << older;
    }
}

TEST(upgrade, restore_refuses_a_journal_with_other_columns) {
    testdb backup;
    // The table keeps its name but not its columns, so a check by name alone would let it through.
    backup.exec("drop table 交易记录");
    backup.exec("create table 交易记录 (时间 TEXT, 金额 INTEGER)");
    testdb t;
    t.folders.answers.push_back(backup.folder().string());
    EXPECT_FALSE(dbcopy(t.ctx()).restore());
    EXPECT_NE(t.msg.last().find("恢复数据库失败"), std::string::npos) << t.msg.last();
}

}  // namespace
