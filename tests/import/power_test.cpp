// The import with the power cut at each of its steps: the next start finds the
// old cd.mdb (or none) or the whole imported one, never half of either.
#include <iostream>

#include "data/dberror.h"
#include "fixture.h"
#include "powerrun.h"

using namespace importtest;
using rentora::testing::keyring;
using rentora::testing::powercut;
using rentora::testing::testdb;

namespace {

std::string stateof(const std::filesystem::path& folder, keyring& keys, const std::vector<std::string>& was,
                    const std::vector<std::string>& now) {
    if (was.empty() && !std::filesystem::exists(folder / "cd.mdb")) return "before";
    try {
        const auto state = rentora::testing::reopen(folder, testdb::dbpassword, keys);
        if (state.front() != "integrity: ok") return state.front();
        if (state == was) return "before";
        if (state == now) return "after";
        return "a state from neither before nor after the import";
    } catch (const rentora::dberror& e) {
        return std::string("cd.mdb does not open: ") + e.what();
    }
}

class power : public ::testing::TestWithParam<bool> {};

TEST_P(power, a_cut_at_any_step_leaves_the_old_file_or_none_or_the_whole_import) {
    const bool existing = GetParam();
    shop s;
    keyring keys;
    std::vector<std::string> before;
    if (existing) {
        testdb working;
        std::filesystem::copy_file(working.db().file(), s.db.db().file());
        keys.of(testdb::dbpassword).adoptkeys(working.db());
        before = rentora::testing::reopen(s.db.folder(), testdb::dbpassword, keys);
    }
    powercut cut({s.db.folder()});
    rentora::importoptions o;
    o.force = true;
    o.io = &cut.io();
    cut.run([&] { s.run(o); });
    const auto after = rentora::testing::reopen(s.db.folder(), testdb::dbpassword, keys);
    ASSERT_NE(after, before);
    const auto verdict = [&] { return stateof(s.db.folder(), keys, before, after); };
    const auto r = cut.check(verdict);
    std::cout << r.summary(existing ? "import over an old cd.mdb" : "import into an empty folder") << std::endl;
    EXPECT_TRUE(r.problems.empty()) << ::testing::PrintToString(r.problems);
    EXPECT_GT(r.before, 0);
    EXPECT_GT(r.after, 0);
    // Once the import has said it is done, every disc holds the new file.
    for (std::size_t seed = 0; seed < cut.disc().seeds().size(); ++seed) {
        rentora::testing::powerdisc::restore(cut.disc().cut(cut.disc().cuts() - 1, seed));
        EXPECT_EQ(verdict(), "after") << "seed " << cut.disc().seeds()[seed];
    }
    // And the next import finds a folder it can work in.
    s.run(o);
    EXPECT_EQ(s.db.count("影片资料"), 3);
}

INSTANTIATE_TEST_SUITE_P(import, power, ::testing::Values(false, true));

}  // namespace
