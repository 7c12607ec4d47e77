// What the program does with its file while the splash shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "data/dberror.h"
#include "engine/file/complete.h"
#include "engine/file/fileengine.h"
#include "engine/file/index.h"
#include "fakes.h"
#include "faultvfs.h"
#include "find/complete.h"
#include "shell/splash.h"
#include "store/schema.h"
#include "store/searchindex.h"
#include "store/store.h"
#include "testdb.h"

using namespace rentora;
using rentora::testing::testdb;

namespace {

const char* const hasindex = "select count(*) from sqlite_master where name = '客户_号码'";

// A file as an earlier version made it: the member-number index is missing.
void older(testdb& t) {
    t.exec("drop index 客户_号码");
    for (const char* n : {"6", "10", "5"}) t.exec("insert into 客户 (客户号) values (?)", {dbvalue(std::string(n))});
}

TEST(startup, the_key_is_derived_during_the_splash_so_the_first_action_derives_none) {
    testdb t;
    store fresh(t.folder(), testdb::dbpassword, pwcost::minimum());
    rentora::testing::manualticker timer;
    loaddesk splash(timer);
    int prepared = 0;
    splash.start([] {},
                 [&] {
                     ++prepared;
                     prepare_store(fresh);
                 });
    EXPECT_EQ(prepared, 0);  // not before the screen is up
    timer.fire();
    EXPECT_EQ(prepared, 1);
    EXPECT_EQ(fresh.derivations(), 1u);
    timer.fire();
    timer.fire();
    EXPECT_EQ(prepared, 1);
    fresh.connect();
    EXPECT_EQ(fresh.derivations(), 1u);
}

TEST(startup, an_older_file_gets_the_member_number_index_and_a_file_that_cannot_open_is_left_to_the_login) {
    testdb t;
    older(t);
    const std::string before = t.value("select count(*) from sqlite_master");
    prepare_store(t.db());
    EXPECT_EQ(t.value("select count(*) from sqlite_master"), before);  // the splash writes nothing
    upgrade_database(t.db());
    EXPECT_EQ(t.value(hasindex), "1");
    EXPECT_EQ(t.value("pragma integrity_check"), "ok");
    // The added index is the one a new file has: backup and restore accept the file.
    std::string why;
    auto conn = t.db().connect();
    EXPECT_TRUE(check_schema(*conn, &why)) << why;
    upgrade_database(t.db());  // nothing more to add
    EXPECT_EQ(t.value(hasindex), "1");

    testdb gone;
    std::filesystem::remove(gone.db().file());
    EXPECT_NO_THROW(prepare_store(gone.db()));
    EXPECT_FALSE(std::filesystem::exists(gone.db().file()));
}

// A file that cannot be written (n = 0) stays as it is, without the index.
TEST(startup, the_member_number_index_is_added_whole_or_not_at_all_at_every_failing_write) {
    rentora::testing::faultvfs vfs;
    for (long n = 0;; ++n) {
        SCOPED_TRACE(n);
        vfs.failafter(-1);
        testdb t;
        older(t);
        vfs.failafter(n);
        try {
            upgrade_database(t.db());
        } catch (const dberror&) {
        }
        const bool tripped = vfs.tripped();
        vfs.failafter(-1);
        EXPECT_EQ(t.value("pragma integrity_check"), "ok");
        EXPECT_EQ(t.value(hasindex), tripped ? "0" : "1");
        EXPECT_EQ(t.count("客户"), 3);
        if (!tripped) break;
        ASSERT_LT(n, 200);
    }
}

// The start tells what it does while it may take long (a migration, a whole
// rebuild of the name index), and nothing is long when another tool only
// wrote a name.
TEST(startup, long_work_is_told_step_by_step_and_a_catch_up_is_not_long) {
    struct told {
        int done, total;
        std::string what;
    };
    struct row {
        const char* what;
        std::function<void(testdb&)> make;
        bool long_work;
    };
    const std::vector<row> cases = {
        {"a current file", [](testdb&) {}, false},
        {"a name written by another tool",
         [](testdb& t) { t.exec_elsewhere({"insert into 影片资料 (影片编号, 影片名称) values ('F1', '英雄')"}); },
         false},
        {"more names written by another tool than a second indexes",
         [](testdb& t) {
             t.exec_elsewhere(
                 {"with recursive k(i) as (select 1 union all select i + 1 from k where i < 1500) "
                  "insert into 影片资料 (影片编号, 影片名称) select 'M' || i, '英雄' || i from k"});
         },
         true},
        {"an index of an older version", [](testdb& t) { t.exec("update 检索状态 set 版本 = 1"); }, true},
        {"a file of the first release",
         [](testdb& t) {
             std::filesystem::remove(t.db().file());
             std::filesystem::copy_file(std::filesystem::path(RENTORA_FIXTURES) / "release-1.0.mdb", t.db().file());
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testdb t;
        c.make(t);
        store s(t.folder(), testdb::dbpassword, pwcost::minimum());
        EXPECT_EQ(long_start(s), c.long_work);
        std::vector<told> steps;
        prepare_database(s, [&](int done, int total, const std::string& what) {
            steps.push_back({done, total, what});
        });
        EXPECT_EQ(!steps.empty(), c.long_work);
        for (std::size_t i = 0; i < steps.size(); ++i) {
            EXPECT_FALSE(steps[i].what.empty());
            EXPECT_TRUE(steps[i].total == 0 || steps[i].done < steps[i].total) << steps[i].what;
            if (i > 0 && steps[i].total != 0 && steps[i - 1].total == steps[i].total) {
                EXPECT_GT(steps[i].done, steps[i - 1].done) << steps[i].what;  // the bar only moves on
            }
        }
        EXPECT_FALSE(long_start(s));  // done once, for good
        auto conn = s.connect();
        EXPECT_EQ(find::need(fileengine::of(*conn)->handle()), find::indexneed::none);
        if (std::string(c.what) == "a name written by another tool") {
            const auto picks = find::complete_films(fileengine::of(*conn)->handle(), "yx");
            ASSERT_EQ(picks.size(), 1u);
            EXPECT_EQ(picks[0].name, "英雄");
        }
    }
    EXPECT_EQ(second_copy_text(false), "");
    EXPECT_NE(second_copy_text(true).find("正在准备数据库"), std::string::npos);
}

}  // namespace
