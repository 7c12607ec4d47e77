// A setting written from a screen (打印小票) with the power cut at each step:
// the next start finds the old rentora.ini or the new one, with its password.
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <iterator>

#include "data/settings.h"
#include "powerrun.h"
#include "testdb.h"

namespace rentora::testing {
namespace {

std::string slurp(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(fileops_settings, a_setting_leaves_the_old_file_or_the_new_one_and_the_password_in_both) {
    testdb t;
    write_db_password(t.folder(), "geheim");
    const auto ini = settings_file(t.folder());
    const std::string before = slurp(ini);
    powercut cut({t.folder()});
    cut.run([&] { write_setting(t.folder(), "slip", "print", "1", cut.io()); });
    const std::string after = "[database]\npassword=geheim\n[slip]\nprint=1\n";
    const powerresult r = cut.check([&]() -> std::string {
        const std::string now = slurp(ini);
        if (now == before) return "before";
        if (now == after) return "after";
        return "rentora.ini holds: " + now;
    });
    std::cout << r.summary("a setting") << std::endl;
    EXPECT_TRUE(r.problems.empty()) << ::testing::PrintToString(r.problems);
    EXPECT_GT(r.before, 0);
    EXPECT_GT(r.after, 0);
}

}  // namespace
}  // namespace rentora::testing
