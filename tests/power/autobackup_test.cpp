// The automatic backup with the power cut at each of its steps: the backup
// folder holds the older copy whole until a new one is whole under its dated
// name, and never part of a copy under such a name.
#include <gtest/gtest.h>

#include <iostream>

#include "autobackup/autocopy.h"
#include "autobackup/dated.h"
#include "data/settings.h"
#include "powerrun.h"
#include "testdb.h"

namespace rentora::testing {
namespace {

namespace fs = std::filesystem;

TEST(autobackup_power, a_cut_leaves_the_older_copy_or_a_whole_new_one_under_a_dated_name) {
    testdb t;
    RENTORA_FILE_ONLY(t);
    t.addfilm("F1", "英雄", 5);
    tempfolder stick;
    keyring keys;
    keys.of(testdb::dbpassword).adoptkeys(t.db());
    backupsettings s;
    s.folder = stick.path().string();
    s.keep = 1;  // the new copy replaces the old one, once it is whole
    ASSERT_TRUE(make_dated_copy(t.db(), s, "20261221-090000").made);
    t.addfilm("F2", "英雄本色", 5);
    // The state of one copy, read as the program reads a file it is given.
    const auto stateof = [&](const fs::path& copy) {
        tempfolder f;
        fs::copy_file(copy, f.path() / "cd.mdb");
        try {
            return reopen(f.path(), testdb::dbpassword, keys);
        } catch (const std::exception& e) {
            return std::vector<std::string>{std::string("does not open: ") + e.what()};
        }
    };
    const auto older = stateof(stick.path() / "cd.mdb.20261221-090000");
    const auto working = reopen(t.folder(), keys);
    ASSERT_NE(older, working);
    powercut cut({t.folder(), stick.path()});
    copyoutcome done;
    cut.run([&] { done = make_dated_copy(t.db(), s, "20261222-090000", cut.io()); });
    ASSERT_TRUE(done.made) << done.reason;
    const auto verdict = [&]() -> std::string {
        const fs::path fresh = stick.path() / "cd.mdb.20261222-090000";
        const fs::path old = stick.path() / "cd.mdb.20261221-090000";
        if (fs::exists(fresh)) return stateof(fresh) == working ? "after" : "a new copy that is not whole";
        if (!fs::exists(old)) return "neither copy";
        return stateof(old) == older ? "before" : "the older copy is not whole";
    };
    const powerresult r = cut.check(verdict);
    std::cout << r.summary("automatic backup") << std::endl;
    EXPECT_TRUE(r.problems.empty()) << ::testing::PrintToString(r.problems);
    EXPECT_GT(r.before, 0);
    EXPECT_GT(r.after, 0);
}

}  // namespace
}  // namespace rentora::testing
