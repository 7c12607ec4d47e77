// What arrives in the new file: every row of the nine tables, as it was.
#include <limits>

#include "engine/file/fileengine.h"
#include "engine/file/index.h"
#include "fixture.h"
#include "store/passwords.h"
#include "store/schema.h"
#include "store/searchindex.h"

using namespace importtest;
using rentora::importoptions;

namespace {

// Columns are joined by "|" in the new table's order. <null> is a Null, while nothing between two
// bars is an empty text, so f003's empty director and F002's missing one must stay different. The
// tables stand in the order of report.counts, because the test below pairs the two lists by index.
const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
    {"影片资料",
     {"F001|英雄|99|张艺谋|2002|一部武侠片。\r\n第二行|30|动作|国语|DVD|5|5",
      "F002|长片|<null>|<null>|<null>|" + longtext + "|<null>|<null>|<null>|<null>|-1|<null>",
      "f003|Mid 中|0||1999|" + pagetext + "|20||粤语|Blu-ray 蓝光|0|3"}},
    {"演员", {"梁朝伟|F001", "张曼玉|F001", "Tony|f003", "<null>|F002"}},
    {"客户", {"1|王五|13800001111|123456|wang@example.com", "2|赵六|<null>||<null>"}},
    {"客户日志", {"王五|F001|2026-12-01", "路人|f003|1998-07-04", "赵六|F002|<null>"}},
    {"管理员", {"老板|abc123|高级管理员|unlock9", "小李||普通管理员|<null>"}},
    {"影片类型", {"动作", "喜剧"}},
    {"影片格式", {"DVD", "VCD"}},
    {"影片语言", {"国语", "粤语"}},
    {"自定义", {"30|5"}},
};

// The parameter is the Jet version the old file is written in.
class versions : public ::testing::TestWithParam<int> {};

// Runs one import of smallshop in the given Jet version, then checks the result from several
// sides: the rows as text, their storage types, the report, the files left in the folder and the
// name lists built for searching.
TEST_P(versions, every_row_of_every_table_arrives_as_it_was_numbers_whole_dates_iso_long_texts_whole) {
    jetfixture::options o;
    o.version = GetParam();
    shop s(smallshop(), o);
    const auto report = s.run();
    EXPECT_EQ(report.version, GetParam());
    for (const auto& [table, rows] : expected) EXPECT_EQ(rowsof(s.db, table), rows) << table;
    // Numbers are stored as numbers, so that the program compares and adds them as such.
    EXPECT_EQ(s.db.rows("select distinct typeof(时间长度) || typeof(发行年度) || typeof(总数) from 影片资料"
                        " where 时间长度 is not null"),
              std::vector<std::string>{"integerintegerinteger"});
    // SQLite's length counts characters, not bytes, so a long text cut at a page boundary of the
    // old file would show here.
    EXPECT_EQ(s.db.value("select length(影片介绍) from 影片资料 where 影片编号 = 'F002'"), "6000");
    ASSERT_EQ(report.counts.size(), 9u);
    for (const auto& c : report.counts) {
        EXPECT_EQ(c.read, c.written) << c.table;
        // The address difference is the index of c, as a vector's elements lie side by side. A
        // change in the order of the counts must be followed in expected.
        EXPECT_EQ(c.read, expected[&c - &report.counts[0]].second.size()) << c.table;
    }
    EXPECT_EQ(report.plainpasswords, 2u);
    EXPECT_TRUE(report.renumbering.empty());
    EXPECT_TRUE(report.backup.empty());
    // A whole listing, so a temporary or backup file left behind by the import fails the test too.
    EXPECT_EQ(entries(s.db.folder()), std::set<std::string>{"cd.mdb"});
    // The search index of names is current: find-as-you-type finds the imported films and members.
    {
        // The connection is held in this block alone and is gone before the lookups below open the
        // database for themselves.
        auto conn = s.db.db().connect();
        EXPECT_FALSE(rentora::find::stale(rentora::fileengine::of(*conn)->handle()));
    }
    const auto films = rentora::pick_names(s.db.db(), "影片名称", "英");
    ASSERT_FALSE(films.empty());
    EXPECT_EQ(films[0].name, "英雄");
    const auto members = rentora::pick_names(s.db.db(), "客户姓名", "赵");
    ASSERT_FALSE(members.empty());
    EXPECT_EQ(members[0].name, "赵六");
    // Directors and actors too, from the lists the import counted; a Null or empty name is no entry.
    const auto actors = rentora::pick_names(s.db.db(), "演员", "zmy");
    ASSERT_EQ(actors.size(), 1u);
    EXPECT_EQ(actors[0].name, "张曼玉");
    // Four actor rows arrive, but F002's has a Null name: three names, used once each, give 3|3.
    EXPECT_EQ(s.db.value("select count(*) || '|' || sum(次数) from 演员名单"), "3|3");
    // F001 names its director, F002 has Null and f003 an empty text, so one name remains.
    EXPECT_EQ(s.db.value("select group_concat(名) from 导演名单"), "张艺谋");
    // The program's own check of a file: its schema exactly, and the engine's integrity check.
    std::string why;
    // The reason is put into why and printed when the check fails.
    EXPECT_TRUE(rentora::check_file(s.db.db(), s.db.db().file(), &why)) << why;
}

INSTANTIATE_TEST_SUITE_P(jet, versions, ::testing::Values(4, 3));

// The same shop is used twice: first without an account, which must be refused with no file left,
// then with an administrator named in the options. The second run works because the refusal left
// nothing in its way.
TEST(import_values, an_empty_old_file_gives_empty_tables_and_the_one_price_row_the_program_needs) {
    shop s(jetfixture::shoptables());
    // No account at all: the file is refused until a senior administrator is named to add.
    EXPECT_NE(s.refused().at(0).find("旧文件中没有高级管理员"), std::string::npos);
    EXPECT_EQ(entries(s.db.folder()), std::set<std::string>{});
    importoptions o;
    o.admin = "店长";
    o.adminpassword = "新密码";
    const auto report = s.run(o);
    // The named administrator was not read from the old file but is written, so 管理员 gives 0 + 1 =
    // 1. The price row is added as well, yet it is not counted: 自定义 gives 0 like the rest.
    for (const auto& c : report.counts) EXPECT_EQ(c.read + c.written, c.table == "管理员" ? 1u : 0u) << c.table;
    EXPECT_EQ(s.db.count("影片资料") + s.db.count("客户日志"), 0);
    EXPECT_EQ(s.db.rows("select 名字, 级别 from 管理员"), std::vector<std::string>{"店长|高级管理员"});
    // The password given in the options is stored as a hash, so it is verified and not compared as
    // text.
    EXPECT_TRUE(rentora::verifyhash(s.db.value("select 密码 from 管理员"), "新密码"));
    EXPECT_EQ(report.plainpasswords, 0u);
    EXPECT_EQ(rowsof(s.db, "自定义"), std::vector<std::string>{"0|0"});
    EXPECT_TRUE(report.addedprices);
    // The added prices change what the shop charges, so the summary has to tell the user about
    // them.
    const auto lines = report.lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "旧文件的“自定义”表没有行，已加入一行（购买价格 0，出租价格 0）"),
              lines.end());
}

// Changes column types of the old file to text or double and gives good and bad values. The
// default run refuses the whole file; the second, with skipbad, leaves out the bad rows and keeps
// the others.
TEST(import_values, numbers_and_dates_kept_as_text_in_an_old_file_are_converted_or_the_row_is_reported) {
    auto tables = smallshop();
    auto& films = jetfixture::find(tables, "影片资料");
    films.columns[2].type = jetfixture::t_text;     // 时间长度
    films.columns[10].type = jetfixture::t_double;  // 总数
    // " 95 " becomes 95 with its blanks dropped, and the empty text of A3 becomes Null rather than
    // an error. "九十" is no number and spoils its row. The 2.5 is rounded up to 3, where rounding
    // to the even neighbour would give 2.
    films.rows = {{t("A1"), t("甲"), t(" 95 "), null, null, null, null, null, null, null, n(3), null},
                  {t("A2"), t("乙"), t("九十"), null, null, null, null, null, null, null, n(3), null},
                  {t("A3"), t("丙"), t(""), null, null, null, null, null, null, null, 2.5, null}};
    auto& rentals = jetfixture::find(tables, "客户日志");
    rentals.columns[2].type = jetfixture::t_text;
    // "2026/1/5" must come out padded as 2026-01-05; "昨天" cannot be converted.
    rentals.rows = {{t("王五"), t("A1"), t("2026/1/5")}, {t("王五"), t("A3"), t("昨天")}};
    shop s(tables);
    const auto refused = s.refused();
    // One line that sums up, then a line for each of the two bad rows.
    ASSERT_EQ(refused.size(), 3u);
    EXPECT_EQ(refused[1], "影片资料 第 2 行：列“时间长度”不是数字：九十");
    EXPECT_EQ(refused[2], "客户日志 第 2 行：列“借盘时期”不是日期：昨天");
    // One bad row is enough to keep the database from being created at all.
    EXPECT_EQ(entries(s.db.folder()), std::set<std::string>{});

    importoptions go;
    go.skipbad = true;
    const auto report = s.run(go);
    EXPECT_EQ(s.db.rows("select 影片编号, 时间长度, 总数 from 影片资料"),
              (std::vector<std::string>{"A1|95|3", "A3|<null>|3"}));
    EXPECT_EQ(rowsof(s.db, "客户日志"), std::vector<std::string>{"王五|A1|2026-01-05"});
    EXPECT_EQ(report.rounded, 1u);  // 2.5 discs: kept as 3, and said so
    ASSERT_EQ(report.skipped.size(), 2u);
    // read counts the rows found, written those kept: of three films A2 is missing, hence 3 and 2.
    EXPECT_EQ(report.counts[0].read, 3u);
    EXPECT_EQ(report.counts[0].written, 2u);
    const auto lines = report.lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "跳过：影片资料 第 2 行：列“时间长度”不是数字：九十"), lines.end());
}

// Every date written is a day of the calendar: one that Access holds is
// written as it is, from year 100 to 9999; any other value is reported.
TEST(import_values, dates_arrive_as_the_day_they_are_across_the_whole_access_range_and_impossible_ones_are_reported) {
    // A want that begins with 列 is a report; otherwise it is the date expected in the table. Day 0
    // is 1899-12-30, so 45000.75 is 2023-03-15 with its time dropped, and -1.25 is day -1 at
    // 06:00, not day -2. -700000 lies before year 100 and 3000000 after 9999.
    const struct {
        jetfixture::value stored;  // a "YYYY-MM-DD" or a raw day number
        const char* want;          // the date written, or the row's report
    } cases[] = {
        {t("1850-06-01"), "1850-06-01"},
        {t("1899-12-29"), "1899-12-29"},
        {t("1899-12-30"), "1899-12-30"},
        {t("9999-12-31"), "9999-12-31"},
        {t("2024-02-29"), "2024-02-29"},
        {-1.25, "1899-12-29"},  // a day before day 0, its time of day counted forward
        {45000.75, "2023-03-15"},
        {-700000.0, "列“借盘时期”不是有效的日期"},
        {3.0e6, "列“借盘时期”不是有效的日期"},
        {std::numeric_limits<double>::quiet_NaN(), "列“借盘时期”不是有效的日期"},
    };
    auto tables = smallshop();
    auto& rentals = jetfixture::find(tables, "客户日志").rows;
    rentals.clear();
    for (const auto& c : cases) rentals.push_back({t("王五"), t("F001"), c.stored});
    for (const int version : {4, 3}) {
        jetfixture::options o;
        o.version = version;
        shop s(tables, o);
        importoptions go;
        go.skipbad = true;
        const auto report = s.run(go);
        // Ordered by rowid, the rows come in the order they were inserted, which is what lets them
        // be paired with the cases.
        const auto written = s.db.rows("select 借盘时期 from 客户日志 order by rowid");
        // w counts the written rows used up so far, b the skipped ones; a case moves one of them
        // on.
        std::size_t w = 0, b = 0;
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const std::string want = cases[i].want;
            if (want.rfind("列", 0) == 0) {
                ASSERT_LT(b, report.skipped.size()) << version << " case " << i;
                // Positions count from 1 over the rows of the old table, written ones included.
                EXPECT_EQ(report.skipped[b].position, i + 1) << version;
                EXPECT_EQ(report.skipped[b++].what, want) << version << " case " << i;
            } else {
                ASSERT_LT(w, written.size()) << version << " case " << i;
                EXPECT_EQ(written[w++], want) << version << " case " << i;
            }
        }
        // Both lists must be used up: a surplus row or report would go unseen in the loop.
        EXPECT_EQ(w, written.size()) << version;
        EXPECT_EQ(b, report.skipped.size()) << version;
    }
}

// Text dates are checked against the calendar and not just by their form. 2024 is a leap year, so
// row 3 is good and is not named, but it still counts: the last bad row is number 4.
TEST(import_values, a_date_kept_as_text_must_be_a_day_of_the_calendar) {
    auto tables = smallshop();
    auto& rentals = jetfixture::find(tables, "客户日志");
    rentals.columns[2].type = jetfixture::t_text;
    rentals.rows = {{t("王五"), t("F001"), t("2026-02-30")},
                    {t("王五"), t("F001"), t("2025-02-29")},
                    {t("王五"), t("F001"), t("2024-02-29")},
                    {t("王五"), t("F001"), t("2026-04-31")}};
    shop s(tables);
    EXPECT_EQ(s.refused(), (std::vector<std::string>{
                               "旧文件中有 3 行无法读取，没有写入任何数据。要跳过这些行继续导入，请加 --skip-bad。",
                               "客户日志 第 1 行：列“借盘时期”不是日期：2026-02-30",
                               "客户日志 第 2 行：列“借盘时期”不是日期：2025-02-29",
                               "客户日志 第 4 行：列“借盘时期”不是日期：2026-04-31"}));
}

// Data without a place does not stop the import, but it must not be lost in silence either.
TEST(import_values, tables_and_columns_the_new_file_has_no_place_for_are_named_in_the_summary) {
    auto tables = smallshop();
    auto& members = jetfixture::find(tables, "客户");
    members.columns.push_back({"备注", jetfixture::t_text});
    // Each row needs a value for the new column, since rows are matched to columns by position.
    for (auto& r : members.rows) r.push_back(t("老顾客"));
    tables.push_back({"进货", {{"日期", jetfixture::t_datetime}}, {{t("2026-01-01")}}});
    shop s(tables);
    const auto report = s.run();
    // Whole tables come first, then single columns.
    EXPECT_EQ(report.left, (std::vector<std::string>{"表“进货”", "表“客户”的列“备注”"}));
    const auto lines = report.lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "新数据库中没有位置、未导入：旧文件的表“客户”的列“备注”"),
              lines.end());
    EXPECT_EQ(rowsof(s.db, "客户").size(), 2u);
}

// smallshop has 4 actors, so 20004 rows are read and written. The list is compared whole: a line
// per 10000 rows, a closing line for reading but none for writing, and nothing from the small
// tables.
TEST(import_values, a_big_table_reports_its_progress_by_row_count) {
    auto tables = smallshop();
    auto& actors = jetfixture::find(tables, "演员").rows;
    for (int i = 0; i < 20000; ++i) actors.push_back({t("演员"), t("F001")});
    shop s(tables);
    std::vector<std::string> lines;
    importoptions o;
    o.progress = [&](const std::string& line) { lines.push_back(line); };
    s.run(o);
    EXPECT_EQ(lines, (std::vector<std::string>{"读取 演员：10000 行", "读取 演员：20000 行", "读取 演员 完成：20004 行",
                                               "写入 演员：10000 行", "写入 演员：20000 行"}));
    EXPECT_EQ(s.db.count("演员"), 20004);
}

}  // namespace

namespace {

// A Jet 3 file written in GB18030, with a character that CP936 does not have.
std::vector<jetfixture::table> gb18030shop() {
    // Starts from empty tables, so it brings its own senior administrator, without whom the import
    // would be refused.
    auto tables = jetfixture::shoptables();
    jetfixture::find(tables, "影片资料")
        .rows.push_back({t("F001"), t("㐀字"), n(99), t("张艺谋"), null, null, null, null, null, null, n(5), null});
    jetfixture::find(tables, "自定义").rows.push_back({n(30), n(5)});
    jetfixture::find(tables, "管理员").rows.push_back({t("老板"), t("abc123"), t("高级管理员"), null});
    return tables;
}

// The same text is read three ways: by the header's code page, by the one given in the options
// when the header has none, and by the default, where it must be refused.
TEST(import_values, a_jet3_file_is_read_in_the_code_page_its_header_names_or_the_one_given) {
    jetfixture::options o;
    o.version = 3;
    o.codepage = "GB18030";
    // 54936 is the Windows number of the GB18030 code page.
    o.headercodepage = 54936;
    const std::string want = "F001|㐀字|99|张艺谋|<null>|<null>|<null>|<null>|<null>|<null>|5|<null>";
    {
        shop s(gb18030shop(), o);
        s.run();
        EXPECT_EQ(rowsof(s.db, "影片资料"), std::vector<std::string>{want});
    }
    // The bytes in the file are still GB18030, but the header no longer says so.
    o.headercodepage = 0;
    shop s(gb18030shop(), o);
    importoptions given;
    given.codepage = "GB18030";
    s.run(given);
    EXPECT_EQ(rowsof(s.db, "影片资料"), std::vector<std::string>{want});
    // Read in the usual code page, the character cannot be kept: said, not replaced.
    given.codepage = "";
    // The run above has already left a database in this shop, and force is set for the attempts
    // that follow it.
    given.force = true;
    EXPECT_EQ(s.refused(given).at(1),
              "影片资料 第 1 行：列“影片名称”中有文字不属于代码页 CP936（可用 --codepage 指定旧文件的代码页）");
    given.codepage = "NO-SUCH-CODE";
    given.force = true;
    const auto said = s.refused(given);
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said[0], "不认识的代码页：NO-SUCH-CODE");
}

}  // namespace
