// stocktake: the codes a handheld scanner kept, added to the open count, and
// the differences printed; --apply adjusts the stock as a senior.
#include <fstream>
#include <iostream>

#include "commands.h"
#include "data/dberror.h"
#include "reports/export.h"
#include "reports/reports.h"
#include "shell/login.h"
#include "shell/ports.h"
#include "stocktake/count.h"

using namespace rentora;

namespace rentoradb {

namespace {

// Keeps the last message instead of printing it, so that a refused login can be reported through
// fail() in the login's own words.
class quietmsg : public msgport {
public:
    void show(const std::string& text, icon) override { said = text; }
    std::string said;
};

class toolclock : public clockport {
public:
    std::string today() const override { return localtime_text("%Y-%m-%d"); }
    std::string moment() const override { return localtime_text("%Y-%m-%dT%H:%M:%S"); }
    std::string shortdate(const std::string& iso) const override { return iso; }
};

}  // namespace

void cmd_stocktake(cmdcontext& ctx) {
    std::string scans, admin;
    bool apply = false, from_stdin = false;
    while (ctx.a.more()) {
        const std::string w = ctx.a.next();
        if (w == "--scans")
            scans = ctx.a.value(w);
        else if (w == "--apply")
            apply = true;
        else if (w == "--admin")
            admin = ctx.a.value(w);
        else if (w == "--password-stdin")
            from_stdin = true;
        else
            fail("stocktake：未知的选项 " + w, 2);
    }
    // Both options may come together: the scans are added first, then the stock is adjusted. With
    // --apply alone the scan steps are skipped and only the report and the adjustment run.
    if (scans.empty() && !apply) fail("stocktake：请用 --scans FILE 给出扫描的编号，或用 --apply 调整库存", 2);
    if (apply && admin.empty()) fail("stocktake：--apply 要与 --admin NAME 一起使用", 2);
    if (from_stdin && admin.empty()) fail("stocktake：--password-stdin 要与 --admin NAME 一起使用", 2);
    std::vector<std::string> codes;
    if (!scans.empty()) {
        std::ifstream in(scans);
        if (!in) fail("无法读取 " + scans);
        // Lines go in as read, blank ones too; the loop below passes over those that scan()
        // reports as empty.
        for (std::string line; std::getline(in, line);) codes.push_back(line);
    }
    session shared;
    quietmsg msg;
    toolclock clock;
    givenfolder folders(ctx.folder.string());
    context c{ctx.db, shared, msg, clock, folders};
    // The account is checked before anything is written.
    if (apply) {
        loadmadesk login(c);
        login.Text1[0].text = admin;
        login.Text1[1].text = from_stdin ? readline_stdin() : prompt("管理员“" + admin + "”的密码：");
        // A refused login leaves its reason in msg.said; the fixed text stands in when nothing was
        // said.
        if (!login.qd_click()) fail(msg.said.empty() ? "没有此用户！！！" : msg.said);
    } else {
        shared.curadmin = "rentora-db";
    }
    try {
        // An empty list short-circuits the test, so --apply without scans does not call start().
        if (!codes.empty() && stocktake::start(c)) std::cerr << "rentora-db: 没有进行中的盘点，已开始新的盘点\n";
        long long added = 0, unknown = 0;
        for (const auto& code : codes) {
            const auto s = stocktake::scan(c, code);
            if (s.result == stocktake::scanresult::empty) continue;
            // An unknown code counts in both totals: ten lines with one blank and two unknown give
            // 9 added, 2 of them unknown.
            ++added;
            if (s.result == stocktake::scanresult::unknown) ++unknown;
        }
        if (!codes.empty())
            std::cerr << "rentora-db: 已清点 " << added << " 张"
                      << (unknown ? "，其中 " + std::to_string(unknown) + " 张的编号没有影片" : "") << "\n";
        reportoptions o;
        o.today = clock.today();
        o.range = {o.today, o.today};
        // Printed before adjust() runs, so the table shows the differences as they stood before
        // the stock was changed, and it is already out if the adjustment is refused.
        writetable(std::cout, ctx.db, runreport(ctx.db, reportkind::stocktake, o), o);
        if (apply) {
            const auto done = stocktake::adjust(c, false);
            if (!done.done) fail(done.refusal);
            std::cout << "库存已按盘点结果调整，共改动 " << done.films << " 部影片。" << std::endl;
        }
    } catch (const dberror& e) {
        // A database error in any step from start() to adjust() ends here as one message of the
        // tool.
        fail(describe(e));
    }
}

}  // namespace rentoradb
