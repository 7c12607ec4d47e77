// The restore's check in a process of its own: a cancel ends that process at
// once, and the candidate's own index is dropped before anything reads it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "crafted.h"
#include "data/dbconn.h"
#include "data/dberror.h"
#include "shell/restorecheck.h"
#include "store/schema.h"
#include "store/store.h"
#include "testdb.h"

namespace rentora {
namespace {

namespace fs = std::filesystem;
using testing::tempfolder;
using testing::testdb;

TEST(childcheck, a_cancel_ends_a_slow_check_at_once) {
    tempfolder bin, place;
    // A check that would take half a minute.
    const fs::path checker = bin.path() / "rentora-db";
    std::ofstream(checker) << "#!/bin/sh\nexec sleep 30\n";
    fs::permissions(checker, fs::perms::owner_all);
    const fs::path copy = place.path() / ".cd.mdb.check-1-0";
    std::ofstream(copy) << std::string(8192, 'x');
    const auto start = std::chrono::steady_clock::now();
    const auto given = std::chrono::milliseconds(100);
    const checkverdict verdict = check_in_child(checker, copy, testdb::dbpassword,
                                                [&] { return std::chrono::steady_clock::now() - start < given; });
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(verdict.cancelled);
    EXPECT_FALSE(verdict.accepted);
    // The answer comes when the cancel is given, not when the child would have ended.
    EXPECT_LT(took, std::chrono::seconds(1));
}

TEST(childcheck, a_setting_planted_in_the_candidates_index_is_gone_after_its_check) {
    testdb shop;
    RENTORA_FILE_ONLY(shop);
    for (int i = 0; i < 5; ++i) shop.addfilm("F" + std::to_string(i), "影片" + std::to_string(i), 1, {"演员甲"});
    tempfolder place;
    const fs::path candidate = place.path() / ".cd.mdb.check-1-0";
    fs::copy_file(shop.db().file(), candidate);
    // A setting of the actors' full-text table that the rebuild of its rows
    // keeps (pages of 32 bytes: every later write of a name makes a file many
    // times its size): only a drop of the index's own tables removes it.
    testing::exec_raw(candidate, testdb::dbpassword, {"insert into 演员检索_config values ('pgsz', 32)"});
    store keys(place.path(), testdb::dbpassword, pwcost::minimum());
    const auto planted = [&] {
        auto conn = keys.connect(candidate);
        dbstmt q(*conn, "select count(*) from 演员检索_config where k = 'pgsz' and v = 32");
        return q.step() ? q.integer(0) : -1;
    };
    ASSERT_EQ(planted(), 1);
    const checkverdict verdict = check_in_child(checker_beside_program(), candidate, testdb::dbpassword);
    EXPECT_TRUE(verdict.accepted) << verdict.reason;
    EXPECT_EQ(planted(), 0);
    auto conn = keys.connect(candidate);
    EXPECT_EQ(integrity_problems(*conn), std::vector<std::string>{});
    dbstmt films(*conn, "select count(*) from 影片资料");
    ASSERT_TRUE(films.step());
    EXPECT_EQ(films.integer(0), 5);
}

}  // namespace
}  // namespace rentora
