/*
 * Checks the reports on the stocktake and on the shifts by comparing the title, note, cells and
 * marks of the sheets that runreport() returns. The stocktake is made by real calls, in the order
 * logon, start() and scan(), while the shifts are inserted as rows. One test also drops the tables
 * behind both and has upgrade_database() bring them back.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "reports/export.h"
#include "reports/reports.h"
#include "stocktake/count.h"
#include "store/schema.h"
#include "testdb.h"

using namespace rentora;
using rentora::testing::testdb;

namespace {

reportoptions today() {
    reportoptions o;
    o.today = "2026-12-22";
    // The range copies today, so today has to be set first.
    o.range = {o.today, o.today};
    return o;
}

TEST(stocktakereport, lists_the_films_that_differ_and_the_unknown_codes_marked_and_saves_them_as_csv) {
    testdb t;
    t.addfilm("F1", "英雄", 2);
    t.addfilm("F2", "无间道", 1);
    t.logon(testdb::admin);
    EXPECT_EQ(runreport(t.db(), reportkind::stocktake, today()).note, "没有进行中的盘点");
    stocktake::start(t.ctx());
    // F1 is scanned once against a stock of 2 and differs by -1, F2 matches its stock of 1 and is
    // left out, and Q1 belongs to no film. That makes 3 scanned but only 2 rows.
    for (const char* code : {"F1", "F2", "Q1"}) stocktake::scan(t.ctx(), code);
    const reportsheet s = runreport(t.db(), reportkind::stocktake, today());
    EXPECT_EQ(s.title, "盘点差异");
    EXPECT_EQ(s.note, "盘点开始于 2026-12-22 10:00:00（店长），已清点 3 张；1 部影片有差异，1 个编号没有影片");
    ASSERT_EQ(s.rows.size(), 2u);
    EXPECT_EQ(s.rows[0].cells, (std::vector<std::string>{"F1", "英雄", "2", "1", "-1", "0", ""}));
    EXPECT_EQ(s.rows[1].cells, (std::vector<std::string>{"Q1", "（没有此影片）", "", "1", "", "", ""}));
    EXPECT_TRUE(s.rows[0].marked && s.rows[1].marked);
    std::ostringstream csv;
    writecsv(csv, t.db(), s, today());
    // The leading line break ties the match to the start of a row. -1 is a number and stays bare,
    // and the empty last cell leaves a comma at the end.
    EXPECT_NE(csv.str().find("\nF1,英雄,2,1,-1,0,\r\n"), std::string::npos) << csv.str();
    EXPECT_EQ(proposedname(s, today(), ".csv"), "盘点差异-2026-12-22.csv");
}

TEST(stocktakereport, an_older_file_gains_the_count_s_and_the_shifts_tables_at_its_first_open) {
    testdb t;
    RENTORA_FILE_ONLY(t);
    t.exec("drop table 盘点清点");
    t.exec("drop table 盘点");
    t.exec("drop table 交班记录");
    // SQLite drops a table's indexes along with it, so the upgrade has to restore three tables and
    // two indexes, the 5 counted below.
    upgrade_database(t.db());
    EXPECT_EQ(t.value("select count(*) from sqlite_master where name in ('盘点', '盘点清点', '盘点清点_影片', "
                      "'交班记录', '交班记录_时间')"),
              "5");
}

}  // namespace

namespace {

TEST(shiftsreport, lists_the_shifts_ended_in_the_period_those_with_a_difference_marked) {
    testdb t;
    // Two shifts fall on 2026-12-22, one short by 5 (55 counted, 60 due) and one whose due cash is
    // null; the other two lie a day to either side.
    t.exec(
        "insert into 交班记录 (管理员, 开始时间, 结束时间, 应有现金, 清点现金, 差额, 备注) values "
        "('店长', '2026-12-21T09:00:00', '2026-12-21T18:00:00', 100, 100, 0, ''), "
        "('小王', '2026-12-22T09:00:00', '2026-12-22T13:00:00', 60, 55, -5, '找错了零钱'), "
        "('店长', '2026-12-22T13:00:00', '2026-12-22T18:00:00', null, 10, null, ''), "
        "('店长', '2026-12-23T09:00:00', '2026-12-23T18:00:00', 10, 10, 0, '')");
    reportoptions o = today();
    const reportsheet s = runreport(t.db(), reportkind::shifts, o);
    EXPECT_EQ(s.title, "交班记录");
    EXPECT_EQ(s.note, "2026-12-22 共 2 班，其中 2 班现金有差额");
    ASSERT_EQ(s.rows.size(), 2u);
    EXPECT_EQ(s.rows[0].cells, (std::vector<std::string>{"小王", "2026-12-22 09:00:00", "2026-12-22 13:00:00", "60",
                                                         "55", "-5", "找错了零钱"}));
    EXPECT_TRUE(s.rows[0].marked);
    // An unknown amount is shown as an empty cell, not as 0.
    EXPECT_EQ(s.rows[1].cells[3], "");
    EXPECT_TRUE(s.rows[1].marked) << "a difference that could not be reckoned stands out";
    o.range = {"2026-12-21", "2026-12-21"};
    const reportsheet one = runreport(t.db(), reportkind::shifts, o);
    ASSERT_EQ(one.rows.size(), 1u);
    EXPECT_FALSE(one.rows[0].marked);
    // With no difference in the period the note leaves out its second half.
    EXPECT_EQ(one.note, "2026-12-21 共 1 班");
}

}  // namespace
