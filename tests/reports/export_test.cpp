#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "fixture.h"
#include "reports/export.h"
#include "testdb.h"

using namespace rentora;
using rentora::testing::line;
using rentora::testing::tempfolder;
using rentora::testing::testdb;

namespace {

// A CSV reader as a spreadsheet reads: quoted fields may hold commas, quotes
// (doubled) and line breaks; lines end in CRLF.
std::vector<std::vector<std::string>> parsecsv(const std::string& text) {
    std::vector<std::vector<std::string>> rows(1);
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') field += '"', ++i;
            else if (c == '"') quoted = false;
            else field += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            rows.back().push_back(field), field.clear();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            rows.back().push_back(field), field.clear();
            rows.emplace_back();
            ++i;
        } else {
            field += c;
        }
    }
    if (rows.back().empty() && field.empty()) rows.pop_back();
    return rows;
}

std::string slurp(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

reportoptions december() {
    reportoptions o;
    o.range = {"2026-12-01", "2026-12-31"};
    o.today = "2026-12-22";
    return o;
}

TEST(csv, a_saved_report_reads_back_whole_with_its_mark_headings_rows_and_total) {
    testdb t;
    line(t, "2026-12-01T09:00:00", "出租", "F1", "英雄, \"导演版\"", "甲", 5LL);
    line(t, "2026-12-01T10:00:00", "出租", "F1", "英雄, \"导演版\"", "乙", 5LL);
    line(t, "2026-12-02T10:00:00", "出租", "F2", "多行\n名字", "乙", 7LL);
    const auto o = december();
    tempfolder out;
    for (const reportkind k : {reportkind::top, reportkind::takings}) {
        const auto file = out.path() / "报表.csv";
        savecsv(file, t.db(), runreport(t.db(), k, o), o);
        const std::string text = slurp(file);
        ASSERT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
        const auto rows = parsecsv(text.substr(3));
        if (k == reportkind::top) {
            ASSERT_EQ(rows.size(), 4u);
            EXPECT_EQ(rows[0][0], "出租排行");
            EXPECT_EQ(rows[1], (std::vector<std::string>{"名次", "影片编号", "影片名称", "出租次数", "出租金额"}));
            EXPECT_EQ(rows[2], (std::vector<std::string>{"1", "F1", "英雄, \"导演版\"", "2", "10"}));
            EXPECT_EQ(rows[3], (std::vector<std::string>{"2", "F2", "多行\n名字", "1", "7"}));
        } else {
            ASSERT_EQ(rows.size(), 2u + 31u + 1u);
            EXPECT_EQ(rows[2], (std::vector<std::string>{"2026-12-01", "0", "0", "2", "10", "10"}));
            EXPECT_EQ(rows.back(), (std::vector<std::string>{"合计", "0", "0", "3", "17", "17"}));
        }
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out.path()), {}), 1) << "no leftover file";
    }
}

TEST(csv, a_report_of_many_windows_is_saved_whole) {
    testdb t;
    t.exec("with recursive n(i) as (select 0 union all select i + 1 from n where i < 4499) "
           "insert into 客户日志 select '客户' || i, 'F1', '2026-12-01' from n");
    const auto o = december();
    std::ostringstream out;
    writecsv(out, t.db(), runreport(t.db(), reportkind::out, o, 10), o);
    const auto rows = parsecsv(out.str().substr(3));
    ASSERT_EQ(rows.size(), 2u + 4500u);
    EXPECT_EQ(rows[2][1], "客户0");
    EXPECT_EQ(rows.back()[1], "客户4499");
}

TEST(csv, an_older_file_in_the_way_is_replaced_only_by_a_whole_report) {
    testdb t;
    t.addfilm("F1", "英雄", 1);
    tempfolder out;
    const auto file = out.path() / "库存.csv";
    std::ofstream(file) << "old";
    std::filesystem::create_directory(file.string() + ".part");  // a temporary name that cannot be written
    const auto o = december();
    EXPECT_THROW(savecsv(file, t.db(), runreport(t.db(), reportkind::stock, o), o), std::runtime_error);
    EXPECT_EQ(slurp(file), "old");
}

TEST(table, columns_line_up_on_a_terminal_with_chinese_taking_two_columns) {
    testdb t;
    t.addfilm("F1", "英雄", 1);
    t.addfilm("F22", "Matrix", -12);
    const auto o = december();
    std::ostringstream out;
    writetable(out, t.db(), runreport(t.db(), reportkind::stock, o), o);
    EXPECT_EQ(out.str(),
              "库存不足\n"
              "总数不超过 2 的影片共 2 部\n"
              "\n"
              "影片编号  影片名称  总数\n"
              "------------------------\n"
              "F22       Matrix     -12\n"
              "F1        英雄         1\n");
    EXPECT_EQ(textwidth("英雄A"), 5u);
}

}  // namespace
