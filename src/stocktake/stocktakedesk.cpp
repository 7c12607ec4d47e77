/*
 * Turns the stock-take screen's clicks and scans into calls on the count and keeps a copy of its
 * state for the view to draw. load() replaces that copy whole, while reread() patches one row
 * after a scan or a take-back, which spares a full read per disc. Both set relisted_ and changed_,
 * from which the view learns how much to redraw. Handlers set the status line after the reading,
 * because load() writes it too.
 */
#include "stocktake/stocktakedesk.h"

#include "data/dberror.h"
#include "shell/access.h"
#include "shell/ports.h"
#include "store/dblink.h"
#include "store/store.h"

namespace rentora {

namespace {

constexpr const char* nocount = "请先点击“开始盘点”！！！";

// In "2024-05-01T09:30:00" the T stands at index 10; it becomes a space for display. Text of
// another shape is shown as it is.
std::string countline(const stocktake::state& s) {
    if (!s.open) return "没有进行中的盘点";
    std::string when = s.since;
    if (when.size() > 10 && when[10] == 'T') when[10] = ' ';
    return "盘点开始于 " + when + "（" + s.by + "），已清点 " + std::to_string(s.scans) + " 张";
}

}  // namespace

stocktakedesk::stocktakedesk(context& ctx) : ctx_(ctx) {}

// The message promises that the database is unchanged, so it suits only actions whose writes stand
// or fall in one transaction.
void stocktakedesk::failed(const char* what, const dberror& e) {
    ctx_.msg.show(std::string(what) + "失败，数据库没有任何改动。\n" + describe(e), icon::information);
}

// The cells must keep the order of `headings`. An index past the list throws from at().
std::vector<std::string> stocktakedesk::row(std::size_t i) const {
    const auto& l = state_.films.at(i);
    const auto d = l.difference();
    return {l.number,
            l.name,
            l.expected ? std::to_string(*l.expected) : "不详",
            std::to_string(l.counted),
            d ? stocktake::signedtext(*d) : "不详",
            std::to_string(l.out),
            l.changes};
}

std::vector<std::vector<std::string>> stocktakedesk::rows() const {
    std::vector<std::vector<std::string>> out;
    for (std::size_t i = 0; i < state_.films.size(); ++i) out.push_back(row(i));
    return out;
}

std::vector<std::string> stocktakedesk::unknownrows() const {
    std::vector<std::string> out;
    for (const auto& u : state_.unknown) out.push_back(u.code + "（" + std::to_string(u.scans) + " 张）");
    return out;
}

void stocktakedesk::load() {
    // Set before the read, so a failed one also counts as a relisting; the state and the status
    // line then keep what they held.
    relisted_ = true;
    changed_ = -1;
    try {
        state_ = stocktake::read(ctx_.db);
        status.text = countline(state_);
    } catch (const dberror& e) {
        ctx_.msg.show(describe(e), icon::information);
    }
}

void stocktakedesk::reread(const std::string& code, long long delta) {
    relisted_ = false;
    changed_ = -1;
    std::optional<stocktake::filmline> film;
    try {
        film = stocktake::readfilm(ctx_.db, state_.since, code);
    } catch (const dberror&) {
        return load();  // which says why
    }
    // Moved by the delta and not counted again, so scans made at another counter enter this total
    // only at the next load().
    state_.scans += delta;
    if (film) {
        for (std::size_t i = 0; i < state_.films.size(); ++i) {
            // Matched by rowid, which does not depend on how the number was spelled.
            if (state_.films[i].rowid != film->rowid) continue;
            state_.films[i] = *film;
            changed_ = static_cast<int>(i);
            return;
        }
        return load();  // a film the list did not hold yet
    }
    const auto fold = [](std::string s) {
        for (char& ch : s) {
            if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
        }
        return s;
    };
    auto& unknown = state_.unknown;
    for (auto u = unknown.begin(); u != unknown.end(); ++u) {
        // Compared without regard to case, since a code typed for a take-back may be spelled
        // differently from the one listed.
        if (fold(u->code) != fold(code)) continue;
        u->scans += delta;
        // Erasing invalidates the iterator, so the loop must be left at once, as the return below
        // does.
        if (u->scans <= 0) unknown.erase(u);
        return;
    }
    // A take-back of a code that is not listed leaves nothing to show, so only a scan adds an
    // entry.
    if (delta > 0) unknown.push_back({code, delta});
}

void stocktakedesk::start_click() {
    try {
        const bool begun = stocktake::start(ctx_);
        load();
        // Comes after load(), which would otherwise overwrite the text.
        if (!begun) status.text = "继续未完成的盘点：" + countline(state_);
    } catch (const dberror& e) {
        failed("开始盘点", e);
    }
}

void stocktakedesk::code_enter() {
    stocktake::scanned s;
    try {
        // When this throws or finds no open count, the field keeps its code, so the clerk can
        // press Enter again without another scan.
        s = stocktake::scan(ctx_, code.text);
    } catch (const dberror& e) {
        failed("清点", e);
        return;
    }
    switch (s.result) {
        case stocktake::scanresult::empty:
            return;
        case stocktake::scanresult::nocount:
            ctx_.msg.show(nocount, icon::information);
            return;
        case stocktake::scanresult::film:
            code.text.clear();
            last_ = s.number;
            // The row is patched before the status is set, because reread() may fall back to
            // load().
            reread(s.number, +1);
            status.text = s.number + " " + s.name + "：已清点 " + std::to_string(s.counted) + " 张";
            return;
        case stocktake::scanresult::unknown:
            code.text.clear();
            last_ = s.number;
            reread(s.number, +1);
            status.text = "没有影片的编号是 " + s.number + "，已另外列出";
            return;
    }
}

void stocktakedesk::minus_click() {
    // What stands in the field goes before the last scan. last_ is not changed by a take-back, so
    // repeated clicks remove one disc each: after three scans of a film, two clicks leave one.
    const std::string which = code.text.empty() ? last_ : code.text;
    if (which.empty()) {
        ctx_.msg.show("请输入要减去一张的影片编号！！！", icon::information);
        return;
    }
    try {
        if (!stocktake::takeback(ctx_, which)) {
            ctx_.msg.show("编号 " + which + " 没有清点过的光盘！！！", icon::information);
            return;
        }
    } catch (const dberror& e) {
        failed("减一", e);
        return;
    }
    code.text.clear();
    reread(which, -1);
    status.text = which + "：已减去一张";
}

void stocktakedesk::abandon_click() {
    // Read again first, so that the question names the number of scans now in the database.
    load();
    if (!state_.open) {
        ctx_.msg.show("没有进行中的盘点！！！", icon::information);
        return;
    }
    if (!ctx_.msg.ask("放弃盘点将删去已清点的 " + std::to_string(state_.scans) + " 张光盘，确定吗？")) return;
    try {
        stocktake::abandon(ctx_);
    } catch (const dberror& e) {
        failed("放弃盘点", e);
        return;
    }
    load();
}

void stocktakedesk::adjust_click() {
    // The level is asked before the question, and again inside the transaction.
    try {
        dblink link(ctx_.db);
        if (!issenior(link, ctx_.shared.adminrow)) {
            ctx_.msg.show(norights, icon::information);
            return;
        }
    } catch (const dberror& e) {
        ctx_.msg.show(describe(e), icon::information);
        return;
    }
    // Shows the current list behind the question and finds out whether a count is still open.
    load();
    if (!state_.open) {
        ctx_.msg.show("没有进行中的盘点！！！", icon::information);
        return;
    }
    std::string question = "按盘点结果调整库存：已清点的影片的总数改为清点的数目";
    question += uncountedzero ? "，未清点的影片的总数改为 0。确定吗？" : "，未清点的影片不变。确定吗？";
    if (!ctx_.msg.ask(question)) return;
    stocktake::adjusted a;
    try {
        a = stocktake::adjust(ctx_, uncountedzero);
    } catch (const dberror& e) {
        failed("调整库存", e);
        return;
    }
    // adjust() makes its own checks, so it can still refuse here, for instance when another
    // counter closed the count while the question was on the screen.
    if (!a.done) {
        ctx_.msg.show(a.refusal, icon::information);
        return;
    }
    // The count is closed by now, so this lists the new totals and the status line says that none
    // is open.
    load();
    ctx_.msg.show("库存已按盘点结果调整，共改动 " + std::to_string(a.films) + " 部影片。", icon::information);
}

}  // namespace rentora
