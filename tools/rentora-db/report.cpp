// report: the reports of the shop's books, as an aligned table or a CSV file.
#include <iostream>

#include "commands.h"
#include "reports/export.h"
#include "reports/reports.h"
#include "reports/savedfile.h"
#include "shell/ports.h"

using namespace rentora;

namespace rentoradb {

void cmd_report(cmdcontext& ctx) {
    auto& a = ctx.a;
    if (!a.more()) fail("report：请给出报表的名字：out、takings、top、stock、lines 或 shifts", 2);
    const std::string which = a.next();
    reportkind kind;
    if (which == "out")
        kind = reportkind::out;
    else if (which == "takings")
        kind = reportkind::takings;
    else if (which == "top")
        kind = reportkind::top;
    else if (which == "stock")
        kind = reportkind::stock;
    else if (which == "lines")
        kind = reportkind::lines;
    else if (which == "shifts")
        kind = reportkind::shifts;
    else
        fail("report：没有名为 " + which + " 的报表（可用 out、takings、top、stock、lines 或 shifts）", 2);

    reportoptions o;
    o.today = localtime_text("%Y-%m-%d");
    std::string from, to;
    std::string csv;
    bool force = false;
    while (a.more()) {
        const std::string w = a.next();
        if (w == "--from")
            from = a.value(w);
        else if (w == "--to")
            to = a.value(w);
        else if (w == "--days")
            o.days = number(a.value(w), w);
        else if (w == "--max")
            o.atmost = number(a.value(w), w);
        else if (w == "--limit")
            o.limit = number(a.value(w), w);
        else if (w == "--csv")
            csv = a.value(w);
        else if (w == "--force")
            force = true;
        else
            fail("report：未知的选项 " + w, 2);
    }
    // This month unless told otherwise, as the reports screen starts; one end
    // given speaks of that end's month.
    o.range = fillperiod(from, to, o.today);
    if (const std::string why = checkoptions(o); !why.empty()) fail(why, 2);
    const reportsheet sheet = runreport(ctx.db, kind, o);
    if (csv.empty()) {
        writetable(std::cout, ctx.db, sheet, o);
        return;
    }
    // A pipe or a device under the name is no file --force could replace.
    if (const std::string why = unfit_target(csv); !why.empty()) fail(why);
    if (!force && nametaken(csv)) fail(csv + " 已经存在；要替换它，请加上 --force");
    savecsv(csv, ctx.db, sheet, o, force);
    std::cerr << "rentora-db: " << sheet.title << " 已保存到 " << csv << "\n";
}

}  // namespace rentoradb
