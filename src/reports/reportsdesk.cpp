#include "reports/reportsdesk.h"

#include <charconv>

#include "data/dberror.h"
#include "reports/export.h"
#include "reports/savedfile.h"
#include "shell/access.h"
#include "shell/ports.h"
#include "store/dblink.h"

namespace rentora {

namespace {

constexpr int most = 100000000;

// A count typed into a field: digits only, within reason.
bool count(const std::string& text, int& out) {
    // Nine digits make at most 999999999, which fits an int, so the parse cannot overflow.
    if (text.empty() || text.size() > 9) return false;
    const auto [at, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    // The parse must reach the end of the text, so "7x" fails. from_chars accepts a minus sign,
    // hence the test for a negative. `out` may already be overwritten when this gives false.
    return ec == std::errc() && at == text.data() + text.size() && out >= 0 && out <= most;
}

}  // namespace

bool reportsdesk::allowed() {
    // The customers' names in a report are for seniors; an account demoted
    // while the screen is open reads and saves no more of them.
    try {
        dblink l(ctx_.db);
        if (issenior(l, ctx_.shared.adminrow)) return true;
        ctx_.msg.show(norights, icon::information);
    } catch (const dberror& e) {
        // A check that fails counts as a refusal: control falls through to false.
        ctx_.msg.show(describe(e), icon::information);
    }
    return false;
}

reportsdesk::reportsdesk(context& ctx) : ctx_(ctx) {
    for (reportkind k : kinds) report.items.emplace_back(reportname(k));
    report.selected = 0;
    for (const char* p : periods) range.items.emplace_back(p);
    range.selected = 1;
    // Fills and locks the dates for 本月 at once; they would otherwise stay empty until a period is
    // picked.
    range_click();
}

void reportsdesk::range_click() {
    const bool typed = range.selected == 2;
    from.locked = to.locked = !typed;
    if (typed) return;  // the dates shown stay, ready to be changed
    const period p = range.selected == 0 ? today(ctx_.clock) : thismonth(ctx_.clock);
    from.text = p.from;
    to.text = p.to;
}

std::optional<long long> reportsdesk::chosenline(int row) {
    // The kind tested is that of the sheet shown, not of the list's selection, which may have
    // changed since. A row of -1 is refused too.
    if (!shown_ || sheet_.kind != reportkind::lines || row < 0 || row >= static_cast<int>(sheet_.rows.size())) {
        ctx_.msg.show("请先在“交易明细”中选出要撤销的那一笔！！！", icon::information);
        return std::nullopt;
    }
    return sheet_.rows[static_cast<std::size_t>(row)].rowid;
}

bool reportsdesk::show_click() {
    if (range.selected != 2) range_click();  // "today" may have moved on since the screen opened
    reportoptions o;
    o.today = ctx_.clock.today();
    // One end of a typed period left empty is filled from the other, and
    // shown filled, so the screen says which days the report covers.
    o.range = fillperiod(from.text, to.text, o.today);
    from.text = o.range.from;
    to.text = o.range.to;
    if (!count(days.text, o.days) || !count(atmost.text, o.atmost)) {
        ctx_.msg.show("天数和总数请输入整数！！！", icon::information);
        return false;
    }
    if (const std::string why = checkoptions(o); !why.empty()) {
        ctx_.msg.show(why, icon::information);
        return false;
    }
    const int chosen = report.selected < 0 ? 0 : report.selected;
    if (!allowed()) return false;
    try {
        sheet_ = runreport(ctx_.db, kinds[static_cast<std::size_t>(chosen)], o);
    } catch (const dberror& e) {
        ctx_.msg.show(describe(e), icon::information);
        return false;
    }
    options_ = o;
    shown_ = true;
    return true;
}

std::size_t reportsdesk::fetchmore(std::size_t n, const std::function<void(std::size_t)>& before) {
    if (!shown_ || !sheet_.more || sheet_.rows.empty()) return 0;
    // Each further page holds customers' names too: an account demoted since
    // the report was shown reads none of them, and the grid asks no more.
    if (!allowed()) {
        sheet_.more = false;
        return 0;
    }
    std::vector<reportrow> rows;
    try {
        rows = nextrows(ctx_.db, sheet_.kind, options_, sheet_.rows.back(), n + 1);
    } catch (const dberror& e) {
        sheet_.more = false;  // no endless retries from the grid's scrolling
        ctx_.msg.show(describe(e), icon::information);
        return 0;
    }
    sheet_.more = rows.size() > n;
    if (sheet_.more) rows.pop_back();
    if (before) before(rows.size());
    for (auto& r : rows) sheet_.rows.push_back(std::move(r));
    return rows.size();
}

bool reportsdesk::mayreplace(const std::string& file, bool& replace) {
    // A pipe, a device or a link is never replaced: saying so at once spares
    // a question whose yes would be refused anyway.
    if (const std::string why = unfit_target(file); !why.empty()) {
        ctx_.msg.show("保存失败：" + why, icon::information);
        return false;
    }
    replace = nametaken(file);
    return !replace || ctx_.msg.ask(file + " 已经存在，要替换它吗？");
}

bool reportsdesk::savecsv(const std::string& file) {
    if (!shown_ || !allowed()) return false;
    bool replace = false;
    if (!mayreplace(file, replace)) return false;
    try {
        // The qualifier is needed: inside this method a plain savecsv would find the member and
        // hide the free function.
        rentora::savecsv(file, ctx_.db, sheet_, options_, replace);
        return true;
    } catch (const dberror& e) {
        ctx_.msg.show("保存失败：" + describe(e), icon::information);
    } catch (const std::exception& e) {
        ctx_.msg.show(std::string("保存失败：") + e.what(), icon::information);
    }
    return false;
}

bool reportsdesk::savepdf(const std::string& file, const std::function<bool(const std::string& temp)>& print) {
    if (!shown_ || !allowed()) return false;
    bool replace = false;
    if (!mayreplace(file, replace)) return false;
    try {
        // Creates the temporary file before `print` runs. When `print` gives false or something
        // throws, leaving the scope removes it and the final name is untouched.
        savedfile out(file);
        if (!print(out.temp().string())) {
            ctx_.msg.show("保存失败：无法写入 " + file + "！！！", icon::information);
            return false;
        }
        // Syncs through the descriptor opened above, so `print` has to write into that very file,
        // not put another in its place.
        out.put(replace);
        return true;
    } catch (const std::exception& e) {
        ctx_.msg.show(std::string("保存失败：") + e.what(), icon::information);
    }
    return false;
}

std::string reportsdesk::proposed(const std::string& suffix) const { return proposedname(sheet_, options_, suffix); }

void reportsdesk::printfailed(const std::string& why) { ctx_.msg.show(why, icon::information); }

}  // namespace rentora
