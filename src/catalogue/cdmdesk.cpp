// The catalogue screen's modes: the opening, the four mode configurations,
// the basic-data lists and default prices, and the focus order.
#include "catalogue/cdmdesk.h"

#include <algorithm>

#include "data/dberror.h"
#include "store/dblink.h"

namespace rentora {

namespace {

// One column of the mode table; the rows are applied in this order.
struct modesetting {
    bool searchrow;
    bool combo1;       // Combo1 shown; lstinfo is shown when it is not
    bool locked;       // txtinfo(0) to txtinfo(8) read-only
    bool clearlists;   // the lists of Combo1 to Combo4 emptied (and reloaded)
    bool clearsearch;  // the texts of comsel(0) and txtselect(0) emptied
    std::uint32_t back;
};

constexpr modesetting modes[4] = {
    {true, false, true, false, true, colour::menu},    // query
    {false, true, false, true, false, colour::white},  // add
    {true, true, false, true, true, colour::white},    // modify
    {true, false, true, false, true, colour::menu},    // delete
};

// The designed focus order; the two label buttons, which keyboard users reach
// as well, come after every designed control.
const std::vector<std::string> designed_order = {
    "txtinfo(0)", "txtinfo(1)",   "txtinfo(2)", "Combo1",    "txtinfo(3)", "txtinfo(4)", "Combo4",
    "txtinfo(5)", "txtinfo(6)",   "txtinfo(7)", "Combo2",    "Combo3",     "txtinfo(8)", "txtselect(0)",
    "TabStrip1",  "MSHFlexGrid1", "lstinfo",    "comsel(0)", "qd",         "qx",
};

}  // namespace

std::string cdmform::gridcell(int row, int col) const {
    if (col < 0 || static_cast<std::size_t>(col) >= grid.columns()) return std::string();
    if (row <= 0) return grid.header()[col];
    if (static_cast<std::size_t>(row) > grid.rows()) return std::string();
    return std::string(grid.cell(row - 1, col));
}

listcontrol cdmform::searchfields() {
    listcontrol l;
    l.items = {"影片编号", "影片名称", "时间长度", "导演", "发行年度", "影片类型",
               "影片格式", "购买价格", "出租价格", "总数", "演员"};
    return l;
}

cdmdesk::cdmdesk(context& ctx) : ctx_(ctx) {}

cdmdesk::~cdmdesk() = default;

dblink& cdmdesk::link() {
    if (!link_) link_ = std::make_unique<dblink>(ctx_.db);
    return *link_;
}

std::optional<cdmmode> cdmmode_of(const std::string& curop) {
    for (std::size_t i = 0; i < cdm_modes.size(); ++i) {
        if (curop == cdm_modes[i]) return static_cast<cdmmode>(i);
    }
    return std::nullopt;
}

void cdmdesk::load() {
    const auto mode = cdmmode_of(ctx_.shared.curop);
    form.caption = "光盘管理" + ctx_.shared.curop;
    if (mode == cdmmode::add) {
        tabclick(2);
    } else if (mode == cdmmode::modify) {
        form.searchfirst = true;
        tabclick(3);
    } else if (mode == cdmmode::query) {
        // Tab 1 is selected already, so no configuration runs: the screen keeps
        // its designed colours and empty lists.
        form.Combo1.visible = false;
        for (auto& t : form.txtinfo) t.locked = true;
        form.searchfirst = true;
    } else if (mode == cdmmode::remove) {
        tabclick(4);
        form.searchfirst = true;
    }
}

void cdmdesk::tabclick(int tab) {
    if (tab < 1 || tab > 4 || tab == form.tab) return;
    form.tab = tab;
    configure(tab);
}

void cdmdesk::configure(int tab) {
    const modesetting& m = modes[tab - 1];
    ctx_.shared.curop = cdm_modes[tab - 1];
    form.caption = "   光盘管理---------" + ctx_.shared.curop;

    form.searchrow = m.searchrow;
    form.Combo1.visible = m.combo1;
    form.lstinfo.visible = !m.combo1;
    form.MSHFlexGrid1.visible = false;
    form.Frame1.visible = true;
    for (auto& t : form.txtinfo) {
        t.text.clear();
        t.locked = m.locked;
        t.back = m.back;
    }
    for (listcontrol* c : {&form.Combo1, &form.Combo2, &form.Combo3, &form.Combo4}) {
        c->text.clear();
        if (m.clearlists) {
            c->items.clear();
            c->selected = -1;
        }
        c->back = m.back;
    }
    if (m.clearsearch) {
        form.comsel.text.clear();
        form.txtselect.text.clear();
    }
    form.lstinfo.items.clear();
    form.lstinfo.selected = -1;

    if (tab == 2 || tab == 3) loadlists();
    if (tab == 2) loadprices();
}

// A step that fails is passed over: the screen opens and works on without the
// list or the prices it could not read, and shows no message for them.
void cdmdesk::loadlists() {
    const std::pair<const char*, listcontrol*> lists[] = {
        {"影片类型", &form.Combo2}, {"影片格式", &form.Combo3}, {"影片语言", &form.Combo4}};
    for (const auto& [table, combo] : lists) {
        try {
            dbclose closer(link());
            link().opendb(std::string("select * from ") + table);
            for (; !link().myrec.eof(); link().myrec.movenext()) {
                if (auto v = link().myrec.get(table)) combo->items.push_back(*v);
            }
        } catch (const dberror&) {
            // The list keeps the rows read before the failure.
        }
    }
}

void cdmdesk::loadprices() {
    try {
        dbclose closer(link());
        link().opendb("select * from 自定义");
        if (link().myrec.eof()) return;
        form.price().text = link().myrec.text("购买价格");
        form.rent().text = link().myrec.text("出租价格");
    } catch (const dberror&) {
        // The price fields stay empty.
    }
}

std::vector<std::string> cdmdesk::focusorder() const {
    std::vector<std::string> order = designed_order;
    if (form.searchfirst) {
        std::erase(order, "txtselect(0)");
        std::erase(order, "comsel(0)");
        order.insert(order.begin(), {"txtselect(0)", "comsel(0)"});
    }
    return order;
}

void cdmdesk::show(const outcome& o) {
    if (!o.text.empty()) ctx_.msg.show(o.text, o.kind);
}

}  // namespace rentora
