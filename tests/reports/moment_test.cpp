// A report is read at one moment, and only by an account that may read it.
#include <gtest/gtest.h>

#include "engine/server/serverengine.h"
#include "fixture.h"
#include "reports/reports.h"
#include "reports/reportsdesk.h"
#include "testdb.h"

using namespace rentora;
using rentora::testing::testdb;

namespace {

TEST(moment, a_senior_demoted_while_the_journal_is_shown_reads_no_further_page) {
    testdb t;
    for (int i = 0; i < 300; ++i) {
        rentora::testing::line(t, "2026-12-0" + std::to_string(1 + i % 9) + "T10:00:" + std::to_string(10 + i % 50),
                               "销售", "F1", "英雄", "客户" + std::to_string(i), dbvalue(30LL));
    }
    reportsdesk desk(t.ctx());
    desk.report.selected = 4;  // 交易明细
    ASSERT_TRUE(desk.show_click()) << t.msg.last();
    ASSERT_EQ(desk.sheet().rows.size(), 200u);
    ASSERT_TRUE(desk.sheet().more);
    EXPECT_EQ(desk.fetchmore(50), 50u);
    t.exec("update 管理员 set 级别 = '普通管理员' where rowid = ?", {dbvalue(t.shared.adminrow)});
    t.msg.clear();
    bool heard = false;
    EXPECT_EQ(desk.fetchmore(500, [&](std::size_t) { heard = true; }), 0u);
    EXPECT_FALSE(heard);
    EXPECT_EQ(desk.sheet().rows.size(), 250u);
    EXPECT_EQ(t.msg.texts(), std::vector<std::string>{"对不起，您没有此权限！！！"});
    // The grid asks no more, and is told nothing more either.
    EXPECT_FALSE(desk.sheet().more);
    EXPECT_EQ(desk.fetchmore(500), 0u);
    EXPECT_EQ(t.msg.texts().size(), 1u);
}

// Another counter's write, made through a session of its own at the moment
// the report's rows are asked for, after its counts were read.
struct between {
    testdb* t = nullptr;
    const char* rows = nullptr;  // a part of the statement of the rows
    std::string write;
    bool done = false;
};

bool write_between(void* arg, const tapped& st) {
    auto* b = static_cast<between*>(arg);
    if (!b->done && st.sql.find(b->rows) != std::string::npos) {
        b->done = true;
        b->t->exec(b->write);
    }
    return true;
}

TEST(moment, a_report_on_the_server_counts_the_rows_it_shows_while_a_counter_writes) {
    testdb t;
    if (!t.onserver()) GTEST_SKIP() << "the file keeps every writer out while a report reads";
    t.addfilm("F1", "英雄", 5);
    t.exec(
        "insert into 客户日志 (客户姓名, 影片编号, 借盘时期) values ('张三', 'F1', '2026-12-01'), ('李四', 'F1', "
        "'2026-12-02')");
    reportoptions o;
    o.range = {"2026-12-01", "2026-12-22"};
    o.today = "2026-12-22";
    between b{&t, "from 客户日志 l",
              "insert into 客户日志 (客户姓名, 影片编号, 借盘时期) values ('王五', 'F1', '2026-12-03')"};
    set_statement_tap(write_between, &b);
    reportsheet s;
    try {
        s = runreport(t.db(), reportkind::out, o);
    } catch (...) {
        set_statement_tap(nullptr, nullptr);
        throw;
    }
    set_statement_tap(nullptr, nullptr);
    ASSERT_TRUE(b.done) << "the write came between the reads";
    EXPECT_EQ(t.count("客户日志"), 3LL);
    // The rows and the note's count are of one moment: before the write.
    EXPECT_EQ(s.rows.size(), 2u);
    EXPECT_NE(s.note.find("共 2 张"), std::string::npos) << s.note;
    // The next report sees it.
    const auto after = runreport(t.db(), reportkind::out, o);
    EXPECT_EQ(after.rows.size(), 3u);
    EXPECT_NE(after.note.find("共 3 张"), std::string::npos) << after.note;
}

}  // namespace
