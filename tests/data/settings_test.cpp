/*
 * Tests the settings kept in rentora.ini, then password hashing and case folding. The settings
 * tests run the reader and writer on the fixture's folder, and after a write they compare the
 * whole file text, so a lost or moved line fails. The environment variable is shared by the whole
 * process and outranks the file, so the fixture clears it before and after each test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "data/settings.h"
#include "store/passwords.h"
#include "testdb.h"

using namespace rentora;
using rentora::testing::tempfolder;

namespace {

// A file that cannot be opened gives an empty string, so a write that made no file fails the
// comparison.
std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class settings : public ::testing::Test {
protected:
    void SetUp() override { unsetenv("RENTORA_DB_PASSWORD"); }
    void TearDown() override { unsetenv("RENTORA_DB_PASSWORD"); }
    tempfolder folder;
};

TEST_F(settings, the_password_comes_from_the_environment_then_the_file_then_the_default) {
    EXPECT_EQ(read_db_password(folder.path()), "jq");
    // The temporary stream closes at the end of this statement, so the text is written before the
    // next read. The password under [other] comes first and must be passed over, and the spaces
    // around the real key and value are dropped, which leaves ab.
    std::ofstream(folder.path() / "rentora.ini") << "[other]\npassword=no\n[database]\n password = ab \n";
    EXPECT_EQ(read_db_password(folder.path()), "ab");
    setenv("RENTORA_DB_PASSWORD", "cd", 1);
    EXPECT_EQ(read_db_password(folder.path()), "cd");
}

TEST_F(settings, writing_the_password_keeps_the_other_lines) {
    std::ofstream(folder.path() / "rentora.ini") << "; shop settings\n[database]\npassword=ab\n[ui]\nx=1\n";
    write_db_password(folder.path(), "ef");
    EXPECT_EQ(slurp(folder.path() / "rentora.ini"), "; shop settings\n[database]\npassword=ef\n[ui]\nx=1\n");
    EXPECT_EQ(read_db_password(folder.path()), "ef");
}

TEST_F(settings, writing_into_a_missing_file_creates_the_section) {
    write_db_password(folder.path(), "gh");
    EXPECT_EQ(slurp(folder.path() / "rentora.ini"), "[database]\npassword=gh\n");
}

TEST_F(settings, a_setting_goes_into_its_section_once_and_every_other_line_stays) {
    struct row {
        const char* before;
        const char* after;
    };
    // In the fourth row both spellings of print collapse into one print=1 where the first stood.
    // In the last, the print under [other] keeps its 0.
    const row rows[] = {
        {"", "[slip]\nprint=1\n"},
        {"[database]\npassword=ab\n", "[database]\npassword=ab\n[slip]\nprint=1\n"},
        {"[slip]\nshop=店\n[database]\npassword=ab\n", "[slip]\nshop=店\nprint=1\n[database]\npassword=ab\n"},
        {"[slip]\nprint=0\nshop=店\nprint = 0\n", "[slip]\nprint=1\nshop=店\n"},
        {"[other]\nprint=0\n[slip]\n", "[other]\nprint=0\n[slip]\nprint=1\n"},
    };
    for (const auto& r : rows) {
        std::ofstream(folder.path() / "rentora.ini", std::ios::trunc) << r.before;
        write_setting(folder.path(), "slip", "print", "1");
        EXPECT_EQ(slurp(folder.path() / "rentora.ini"), r.after) << r.before;
    }
}

TEST(passwords, hashes_are_argon2id_and_verify_exactly) {
    const std::string h = hashpw("Secret1", pwcost::minimum());
    EXPECT_TRUE(ishash(h));
    EXPECT_EQ(h.rfind("$argon2id$", 0), 0u);
    EXPECT_EQ(h.find("Secret1"), std::string::npos);
    EXPECT_TRUE(verifyhash(h, "Secret1"));
    EXPECT_FALSE(verifyhash(h, "secret1"));
    EXPECT_FALSE(verifyhash(h, "Secret1 "));
    EXPECT_FALSE(verifyhash("Secret1", "Secret1")) << "a plain value is never taken for a hash";
    EXPECT_NE(hashpw("Secret1", pwcost::minimum()), h) << "each hash has its own salt";
}

TEST(passwords, the_case_rule_folds_only_latin_letters) {
    // Full-width ａ and Ａ stay different, and a trailing space counts.
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"abc", "ABC", true}, {"aBc1", "AbC1", true}, {"abc", "abd", false},
        {"ａ", "Ａ", false},  {"密码", "密码", true}, {"abc", "abc ", false},
    };
    for (const auto& [a, b, same] : cases) EXPECT_EQ(equal_nocase(a, b), same) << a << " / " << b;
}

}  // namespace
