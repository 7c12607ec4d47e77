// The test files are checked with mdbtools' own command-line tools, so that
// the import is not only proved against a writer it agrees with by chance.
#include <cstdio>
#include <cstdlib>

#include "fixture.h"

using namespace importtest;

namespace {

// Writes the small shop as a Jet 4 and as a Jet 3 file, runs the mdbtools commands on it and
// compares their output line by line with the rows put in. lines_of runs a command and splits its
// standard output; if the command cannot be started it gives no lines, so the comparison fails.
std::vector<std::string> lines_of(const std::string& command) {
    std::vector<std::string> out;
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) return out;
    std::string all;
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) all.append(buf, n);
    pclose(p);
    std::size_t at = 0;
    while (at < all.size()) {
        std::size_t end = all.find('\n', at);
        // A last line without a line break still counts, while a break at the very end adds no
        // empty line.
        if (end == std::string::npos) end = all.size();
        out.push_back(all.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

class tools : public ::testing::TestWithParam<int> {};

TEST_P(tools, mdb_tools_list_the_nine_tables_and_export_the_rows_that_were_written) {
    jetfixture::options o;
    o.version = GetParam();
    shop s(smallshop(), o);
    const std::string file = "'" + s.old.string() + "'";
    // Jet 3 text is in a code page that mdbtools must be told; Jet 4 text is Unicode.
    const std::string env = "MDB_JET3_CHARSET=CP936 ";
    EXPECT_EQ(lines_of(env + "mdb-ver " + file), std::vector<std::string>{GetParam() == 4 ? "JET4" : "JET3"});
    EXPECT_EQ(lines_of(env + "mdb-tables -1 " + file),
              (std::vector<std::string>{"影片资料", "演员", "客户", "客户日志", "管理员", "影片类型", "影片格式",
                                        "影片语言", "自定义"}));
    EXPECT_EQ(lines_of(env + "mdb-export -Q -d '|' -T '%Y-%m-%d' " + file + " 客户日志"),
              (std::vector<std::string>{"客户姓名|影片编号|借盘时期", "王五|F001|2026-12-01", "路人|f003|1998-07-04",
                                        "赵六|F002|"}));
    // The export shows Null and empty text alike, as nothing between the separators.
    EXPECT_EQ(lines_of(env + "mdb-export -Q -d '|' " + file + " 客户"),
              (std::vector<std::string>{"客户号|客户姓名|电话|OICQ|Email", "1|王五|13800001111|123456|wang@example.com",
                                        "2|赵六|||"}));
    const auto films = lines_of(env + "mdb-export -Q -d '|' " + file + " 影片资料");
    // One line of headings and three films make four, and the break makes five, so the second film
    // is at index 3.
    ASSERT_EQ(films.size(), 5u);  // the first film's description holds a line break
    EXPECT_EQ(films[3], "F002|长片||||" + longtext + "|||||-1|");
    EXPECT_EQ(films[4], "f003|Mid 中|0||1999|" + pagetext + "|20||粤语|Blu-ray 蓝光|0|3");
    EXPECT_EQ(lines_of(env + "mdb-export -Q -d '|' " + file + " 自定义"),
              (std::vector<std::string>{"购买价格|出租价格", "30|5"}));
}

INSTANTIATE_TEST_SUITE_P(jet, tools, ::testing::Values(4, 3));

}  // namespace
