// The catalogue's search: by film number or name into the fields, by any other
// column into the result grid.
#include "catalogue/cdmdesk.h"

#include <array>

#include "data/dberror.h"
#include "store/dblink.h"

namespace rentora {

namespace {

constexpr const char* nodisc = "无此盘！！！";

}  // namespace

void cdmdesk::search_click() {
    if (form.comsel.text.empty() || form.txtselect.text.empty()) {
        ctx_.msg.show("请输入查询条件！！！", icon::information);
        return;
    }
    const auto mode = cdmmode_of(ctx_.shared.curop);
    if (mode == cdmmode::modify) {
        form.Combo1.items.clear();
        form.Combo1.selected = -1;
    } else if (mode == cdmmode::query || mode == cdmmode::remove) {
        form.lstinfo.items.clear();
        form.lstinfo.selected = -1;
    } else {
        return;
    }
    searchstep();
}

void cdmdesk::searchstep() {
    const std::string field = form.comsel.text;
    const std::string value = form.txtselect.text;
    const searchclass kind = classify(field);
    if (kind == searchclass::number && !asnumber(value)) {
        ctx_.msg.show("请输入数字！！！", icon::information);
        return;
    }
    if (kind == searchclass::single) {
        form.MSHFlexGrid1.visible = false;
        form.Frame1.visible = true;
    }
    // A field name that is no column, or a number compared with a text column,
    // gives no query at all and is told as no film found.
    const auto q = filmsearch(field, value);
    try {
        const bool found = q && (kind == searchclass::single ? findfilm(*q) : fillgrid(*q, false));
        if (!found) {
            ctx_.msg.show(nodisc, icon::question);
            return;
        }
    } catch (const dberror& e) {
        ctx_.msg.show(describe(e), icon::information);
        return;
    }
    if (kind == searchclass::single) {
        readactors(cdmmode_of(ctx_.shared.curop) == cdmmode::modify ? form.Combo1 : form.lstinfo);
    } else {
        form.Frame1.visible = false;
        form.MSHFlexGrid1.visible = true;
    }
}

bool cdmdesk::findfilm(const filmquery& q) {
    dbclose closer(link());
    link().opendb(q.sql, q.params);
    const recordset& row = link().myrec;
    if (row.eof()) return false;
    // Read the whole row first, so that a failure leaves the fields as they were.
    std::array<std::string, 9> texts;
    for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = row.text(txtinfo_columns[i]);
    std::string genre = row.text("影片类型");
    std::string format = row.text("影片格式");
    std::string language = row.text("影片语言");
    for (std::size_t i = 0; i < texts.size(); ++i) form.txtinfo[i].text = std::move(texts[i]);
    form.Combo2.text = std::move(genre);
    form.Combo3.text = std::move(format);
    form.Combo4.text = std::move(language);
    return true;
}

void cdmdesk::readactors(listcontrol& list) {
    try {
        dbclose closer(link());
        link().opendb("select * from 演员 where 影片编号 = ?", {dbvalue(form.number().text)});
        for (; !link().myrec.eof(); link().myrec.movenext()) list.items.push_back(link().myrec.text("演员"));
    } catch (const dberror&) {
        // The film is shown with the actors read so far.
    }
}

bool cdmdesk::fillgrid(const filmquery& q, bool evenempty) {
    dbclose closer(link());
    link().opendb(q.sql, q.params);
    if (link().myrec.eof() && !evenempty) return false;
    form.grid.clear();  // the old rows go before the new ones are read
    form.grid = link().myrec.results();
    ++form.gridfills;
    form.gridrow = form.gridcol = form.gridend = 0;
    gridquery_ = q;
    return true;
}

}  // namespace rentora
