// The migration of a file of the first release, with the power cut at each of its steps: the next start
// finds cd.mdb whole with every row, in the old format or the new, and the old bytes never lost.
#include <gtest/gtest.h>

#include <iostream>

#include "data/dberror.h"
#include "engine/file/pageone.h"
#include "powerrun.h"
#include "store/migrate.h"
#include "store/schema.h"
#include "testdb.h"

namespace rentora::testing {
namespace {

namespace fs = std::filesystem;

TEST(powermigrate, a_cut_at_any_step_leaves_the_old_file_or_the_migrated_one_with_every_row) {
    tempfolder folder;
    fs::copy_file(fs::path(RENTORA_FIXTURES) / "release-1.0.mdb", folder.path() / "cd.mdb");
    keyring keys;
    const auto rows = reopen(folder.path(), testdb::dbpassword, keys);
    ASSERT_EQ(rows.front(), "integrity: ok");

    powercut cut({folder.path()});
    cut.run([&] {
        store s(folder.path(), testdb::dbpassword, pwcost::minimum());
        s.adoptkeys(keys.of(testdb::dbpassword));
        ASSERT_FALSE(migrate_legacy(s, cut.io()).empty());
    });
    store probe(folder.path(), testdb::dbpassword, pwcost::minimum());
    probe.adoptkeys(keys.of(testdb::dbpassword));
    auto verdict = [&]() -> std::string {
        try {
            if (reopen(folder.path(), testdb::dbpassword, keys) != rows) return "rows lost or changed";
        } catch (const dberror& e) {
            return std::string("does not open: ") + e.what();
        }
        const auto p = read_pageone(folder.path() / "cd.mdb",
                                    [&](const std::string& salt, cipherformat f) { return probe.rawkey(salt, f); });
        if (!p) return "no first page";
        return p->format == cipherformat::legacy ? "before" : "after";
    };
    const powerresult r = cut.check(verdict);
    std::cout << r.summary("migration") << "\n";
    EXPECT_TRUE(r.problems.empty()) << ::testing::PrintToString(r.problems);
    EXPECT_GT(r.before, 0);
    EXPECT_GT(r.after, 0);
}

}  // namespace
}  // namespace rentora::testing
