// The reports after an undo: net figures, and the undone lines shown as such.
#include <gtest/gtest.h>

#include "counter/counter.h"
#include "counter/undo.h"
#include "reports/reports.h"
#include "reports/reportsdesk.h"
#include "store/dblink.h"
#include "store/passwords.h"
#include "testdb.h"

using namespace rentora;
using rentora::testing::testdb;

namespace {

// 英雄 (F1, sold at 30, rented at 5) and 无间道 (F2, the same prices).
void shop(testdb& t) {
    // The 5 is the stock of discs; it happens to equal the rental price. The prices themselves are
    // not passed here.
    t.addfilm("F1", "英雄", 5);
    t.addfilm("F2", "无间道", 5);
    t.logon("店长");
}

// Drives one counter action through a form, link and desk of its own. An ASSERT inside a helper
// leaves only the helper, so after a refused action the test is marked failed but the caller still
// runs on.
void click(testdb& t, const char* op, const char* film, const char* number, const char* customer) {
    counterform form;
    form.Label1.text = op;
    // The first box holds the film's name and the second the customer; the film's number goes into
    // txtinfo[0] separately.
    form.txtselect = {control{film}, control{customer}};
    form.txtinfo[0].text = number;
    dblink link(t.db());
    counterdesk(t.ctx(), form, link).label1_click();
    ASSERT_EQ(t.msg.last(), std::string(op) + "成功！！！");
}

// Turns a sheet into text that can be compared whole: each row becomes its cells joined by bars,
// with " *" added when the row is marked, as in "1|F1|英雄|1|5". With total set, the result is a
// list of one string, the total row, which carries no mark.
std::vector<std::string> cells(const reportsheet& s, bool total = false) {
    std::vector<std::string> out;
    const auto join = [](const std::vector<std::string>& c) {
        std::string j;
        for (const auto& x : c) j += (j.empty() ? "" : "|") + x;
        return j;
    };
    if (total) return {join(s.total)};
    for (const auto& r : s.rows) out.push_back(join(r.cells) + (r.marked ? " *" : ""));
    return out;
}

TEST(undone, the_reports_count_net_figures_and_show_undone_lines_as_such) {
    struct reportcase {
        const char* what;
        std::function<void(testdb&)> act;  // actions, one second apart
        // Counts from 1 in rowid order, so 1 means the oldest line; 0 leaves the choice of line to
        // last_click instead of naming one.
        int undo;                          // the n-th line (from 1) undone, or 0 for the last
        std::vector<std::string> takings;  // the total row
        std::vector<std::string> top;
        std::vector<std::string> lines;  // 类型|客户|金额|撤销 of 交易明细
        long long out;                   // discs out
    };
    const reportcase cases[] = {
        {"a sale undone",
         [](testdb& t) { click(t, "销售光盘", "英雄", "F1", "李四"); },
         0,
         {"合计|0|0|0|0|0"},
         {},
         {"销售|李四|30|已撤销 *", "撤销销售|李四|-30|"},
         0},
        {"the second of two rentals undone",
         [](testdb& t) {
             // Two rentals at 5 take in 10 and the undo takes 5 off, so the total row keeps 1
             // rental and 5. F2's only rental is gone, so the ranking lists F1 alone.
             click(t, "出租光盘", "英雄", "F1", "李四");
             t.clock.time = "10:00:01";
             click(t, "出租光盘", "无间道", "F2", "王五");
         },
         0,
         {"合计|0|0|1|5|5"},
         {"1|F1|英雄|1|5"},
         {"出租|李四|5|", "出租|王五|5|已撤销 *", "撤销出租|王五|-5|"},
         1},
        // The best renter loses its undone rental and falls behind the other.
        {"one of a film's two rentals undone",
         [](testdb& t) {
             // F1 is rented three times and F2 twice. Undoing the first line leaves them level at
             // 2 rentals and 10 each, with F1 listed first, and the takings fall from 25 to 20 for
             // 4 rentals.
             click(t, "出租光盘", "英雄", "F1", "李四");
             t.clock.time = "10:00:01";
             click(t, "出租光盘", "英雄", "F1", "王五");
             t.clock.time = "10:00:02";
             click(t, "出租光盘", "无间道", "F2", "赵六");
             t.clock.time = "10:00:03";
             click(t, "出租光盘", "无间道", "F2", "钱七");
             t.clock.time = "10:00:04";
             click(t, "出租光盘", "英雄", "F1", "孙八");
         },
         1,
         {"合计|0|0|4|20|20"},
         {"1|F1|英雄|2|10", "2|F2|无间道|2|10"},
         {"出租|李四|5|已撤销 *", "出租|王五|5|", "出租|赵六|5|", "出租|钱七|5|", "出租|孙八|5|", "撤销出租|李四|-5|"},
         4},
        {"a return undone: the disc is out again",
         [](testdb& t) {
             // The rental's 5 stays in the takings because only the return is undone, and that had
             // charged 0. The customer's open rental comes back, so one disc counts as out.
             click(t, "出租光盘", "英雄", "F1", "李四");
             t.clock.time = "10:00:01";
             click(t, "归还光盘", "英雄", "F1", "李四");
         },
         0,
         {"合计|0|0|1|5|5"},
         {"1|F1|英雄|1|5"},
         {"出租|李四|5|", "归还|李四|0|已撤销 *", "撤销归还|李四|0|"},
         1},
    };
    for (const auto& c : cases) {
        testdb t;
        shop(t);
        c.act(t);
        // Later than any action of the cases, so the undo's own line comes last in time order. The
        // check on the takings note below relies on that when it looks at the last expected line.
        t.clock.time = "11:00:00";
        // The rowid is looked up in the journal, not assumed to equal the position; the - 1 turns
        // the count from 1 into an index.
        const long long rowid =
            c.undo == 0 ? 0 : std::stoll(t.rows("select rowid from 交易记录 order by rowid")[c.undo - 1]);
        ASSERT_TRUE(c.undo == 0 ? undodesk(t.ctx()).last_click() : undodesk(t.ctx()).line_click(rowid))
            << c.what << ": " << t.msg.last();
        reportoptions o;
        // First and last day are the same, and the day itself is included: the lines made at 10:00
        // and 11:00 on it must all appear.
        o.range = {"2026-12-22", "2026-12-22"};
        o.today = "2026-12-22";
        const auto takings = runreport(t.db(), reportkind::takings, o);
        EXPECT_EQ(cells(takings, true), c.takings) << c.what;
        // A return charged nothing, so its undo takes nothing off.
        const bool offtakings = c.lines.back().rfind("撤销归还", 0) != 0;
        // Comparing two booleans makes the check work both ways: the note must be there when money
        // was taken off, and must be absent when a return was undone.
        EXPECT_EQ(takings.note.find("已扣除撤销的 1 笔") != std::string::npos, offtakings)
            << c.what << ": " << takings.note;
        EXPECT_EQ(cells(runreport(t.db(), reportkind::top, o)), c.top) << c.what;
        std::vector<std::string> lines;
        const auto sheet = runreport(t.db(), reportkind::lines, o);
        // Four of the row's cells are picked by position: type, customer, amount and the undone
        // remark. The row's mark is added so that the remark and the mark are checked together.
        for (const auto& r : sheet.rows)
            lines.push_back(r.cells[1] + "|" + r.cells[4] + "|" + r.cells[5] + "|" + r.cells[7] +
                            (r.marked ? " *" : ""));
        EXPECT_EQ(lines, c.lines) << c.what;
        // Unlike the note on the takings, this one counts the undone line whatever its type, so it
        // is expected for the return as well.
        EXPECT_NE(sheet.note.find("其中 1 笔已撤销"), std::string::npos) << c.what << ": " << sheet.note;
        // An open rental is one row of 客户日志, so the row count is the number of discs still out.
        EXPECT_EQ(t.count("客户日志"), c.out) << c.what;
    }
}

TEST(undone, the_journal_report_reads_on_a_window_at_a_time_in_time_order) {
    testdb t;
    shop(t);
    // Seven sales from a stock of 5 take it to -2, which the counter allows; click fails the test
    // if a sale is refused. Each sale has its own second and customer, so a lost, repeated or
    // misplaced row shows up in the list. The time has room for one digit, so i must stay below
    // 10.
    for (int i = 0; i < 7; ++i) {
        t.clock.time = "10:00:0" + std::to_string(i);
        click(t, "销售光盘", "英雄", "F1", ("客" + std::to_string(i)).c_str());
    }
    reportoptions o;
    o.range = {"2026-12-22", "2026-12-22"};
    o.today = "2026-12-22";
    // The sizes cover a window of one row, one that does not divide seven (3, 3 and 1), one that
    // holds exactly all rows, and one larger than the journal.
    for (std::size_t first : {1u, 3u, 7u, 50u}) {
        const auto s = runreport(t.db(), reportkind::lines, o, first);
        std::vector<std::string> seen;
        // Starts from the sheet already read and must hand over its rows too, not just those after
        // it: with a first window of 3, seen still has to hold all seven.
        eachrow(t.db(), s, o, [&](const reportrow& r) { seen.push_back(r.cells[4]); });
        EXPECT_EQ(seen, (std::vector<std::string>{"客0", "客1", "客2", "客3", "客4", "客5", "客6"})) << first;
    }
}

}  // namespace

namespace {

// Questions answered as recordingmsg does, with something done while one is open.
struct askingmsg : rentora::testing::recordingmsg {
    std::function<void()> during;
    bool ask(const std::string& text) override {
        // Runs before the answer is given, so the change lands between what the undo checked
        // before asking and what it does afterwards.
        if (during) during();
        return recordingmsg::ask(text);
    }
};

TEST(undone, who_may_undo_a_line_chosen_in_the_journal_and_who_the_undo_names) {
    const char* const notsenior = "只有高级管理员才能撤销交易，普通管理员不能撤销！！！";
    struct whocase {
        const char* what;
        std::function<void(testdb&, askingmsg&)> arrange;  // once the journal is shown, before the undo
        const char* message;                               // the outcome, or how it begins
        const char* undoneby;                              // who the undo line names; nothing undone when null
    };
    const whocase cases[] = {
        {"the senior who shows the journal", [](testdb&, askingmsg&) {}, "撤销成功！！！", "店长"},
        {"an ordinary account", [](testdb& t, askingmsg&) { t.logon("小王"); }, notsenior, nullptr},
        {"a line gone from the journal", [](testdb& t, askingmsg&) { t.exec("delete from 交易记录"); },
         "没有这一笔交易！！！", nullptr},
        {"a senior demoted while the question is open",
         [](testdb& t, askingmsg& m) {
             // The account is senior when the undo begins and ordinary once the question is
             // answered. The refusal therefore needs the level to be read again after the answer.
             // The capture refers to the testdb itself, so it stays valid after arrange has
             // returned.
             m.during = [&t] { t.exec("update 管理员 set 级别 = '普通管理员' where 名字 = '店长'"); };
         },
         notsenior, nullptr},
        {"a second senior", [](testdb& t, askingmsg&) { t.logon("二号"); }, "撤销成功！！！", "二号"},
    };
    for (const auto& c : cases) {
        testdb t;
        shop(t);
        for (const char* who : {"小王", "二号"}) {
            t.exec("insert into 管理员 (名字, 密码, 级别, 解屏密码) values (?, ?, ?, ?)",
                   {dbvalue(std::string(who)), dbvalue(hashpw("a", t.db().cost())),
                    dbvalue(std::string(who) == "小王" ? "普通管理员" : "高级管理员"),
                    dbvalue(hashpw("b", t.db().cost()))});
        }
        click(t, "销售光盘", "英雄", "F1", "李四");
        askingmsg msg;
        // Built by hand so that questions go to askingmsg, while the session is still t's own: a
        // log-on made by arrange changes who this context acts for.
        context ctx{t.db(), t.shared, msg, t.clock, t.folders};
        reportsdesk desk(ctx);
        desk.report.selected = 4;  // 交易明细
        ASSERT_TRUE(desk.show_click()) << msg.last();
        // The number of the journal line behind the first row shown. It is taken before arrange
        // runs, so in one case it points at a line that has since been deleted.
        const auto line = desk.chosenline(0);
        ASSERT_TRUE(line.has_value());
        c.arrange(t, msg);
        // What an undo changes; the accounts may change while the question is open.
        const auto books = [&t] {
            auto out = t.rows("select " + rentora::testing::cols("交易记录") + " from 交易记录 order by rowid");
            for (const char* table : {"撤销记录", "客户日志", "影片资料"}) {
                for (auto& r : t.rows("select " + rentora::testing::cols(table) + " from " + table + " order by rowid"))
                    out.push_back(std::move(r));
            }
            return out;
        };
        // Taken after arrange, because one case empties the journal there; an earlier copy would
        // blame the undo for that deletion.
        const auto before = books();
        t.clock.time = "11:00:00";
        const bool done = undodesk(ctx).line_click(*line);
        EXPECT_EQ(done, c.undoneby != nullptr) << c.what;
        // Finding the text at position 0 means the message begins with it; more may follow.
        EXPECT_EQ(msg.last().rfind(c.message, 0), 0u) << c.what << ": " << msg.last();
        if (c.undoneby == nullptr) {
            EXPECT_EQ(books(), before) << c.what;
            continue;
        }
        // The sale was made before the clock was moved to 11:00, so this time picks out the undo's
        // line alone. Comparing with a list of one also catches a second line.
        EXPECT_EQ(t.rows("select 交易类型, 管理员 from 交易记录 where 交易时间 = '2026-12-22T11:00:00'"),
                  std::vector<std::string>{std::string("撤销销售|") + c.undoneby})
            << c.what;
        EXPECT_EQ(t.value("select 交易号 from 撤销记录"), std::to_string(*line)) << c.what;
    }
}

}  // namespace
