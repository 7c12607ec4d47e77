// The result grid's popup menu: "修改光盘" loads the clicked row's film for a
// modify, "册除光盘" deletes it. A click on the header row chooses no film.
#include "catalogue/cdmdesk.h"

#include "data/dberror.h"
#include "store/dblink.h"
#include "store/store.h"

namespace rentora {

namespace {

// True when `row` of the grid holds a film: row 0 is the header, which names none.
bool filmrow(const cdmform& f, int row) { return row >= 1 && static_cast<std::size_t>(row) <= f.grid.rows(); }

}  // namespace

void cdmdesk::modicd_click() {
    if (!filmrow(form, form.gridend)) return;
    // The whole modify configuration runs before the film is loaded.
    ctx_.shared.curop = curop_of(cdmmode::modify);
    tabclick(3);
    const std::string name = form.gridcell(form.gridend, 1);
    form.txtselect.text = name;
    form.MSHFlexGrid1.visible = false;
    form.Frame1.visible = true;
    try {
        if (!findfilm({"select * from 影片资料 where 影片名称 = ?", {dbvalue(trimblanks(name))}})) return;
    } catch (const dberror& e) {
        ctx_.msg.show(describe(e), icon::information);
        return;
    }
    readactors(form.Combo1);
}

void cdmdesk::delecd_click() {
    if (!filmrow(form, form.gridrow)) return;
    // The clicked row's film, by its number: a value of the clicked cell may be
    // shared by films listed before it.
    const std::string number = form.gridcell(form.gridrow, 0);
    const std::string value = form.gridcell(form.gridrow, form.gridcol);
    const std::string field = form.gridcell(0, form.gridcol);
    ctx_.shared.curop = curop_of(cdmmode::remove);
    tabclick(4);
    form.comsel.text = field;
    form.txtselect.text = value;
    bool deleted = false;
    try {
        deleted = griddelete(number);
    } catch (const dberror& e) {
        ctx_.msg.show("删除失败，数据库没有任何改动。\n" + describe(e), icon::information);
        return;
    }
    if (!deleted) {
        form.MSHFlexGrid1.visible = false;
        form.Frame1.visible = true;
        return;
    }
    ctx_.msg.show("此光盘记录已成功删除！！！", icon::information);
    // The grid shows the films that still match the clicked cell; a cell that
    // makes no search (a number column holding text) leaves the last search's films.
    auto q = filmsearch(field, value);
    if (!q) q = gridquery_;
    if (!q) return;
    try {
        fillgrid(*q, true);
    } catch (const dberror& e) {
        ctx_.msg.show(describe(e), icon::information);
    }
}

// Deletes the film of this number together with its actor rows, which would
// otherwise pass to the next film given the same number.
bool cdmdesk::griddelete(const std::string& number) {
    const dbparams key = {dbvalue(number)};
    dbtxn txn(ctx_.db);
    dbclose closer(link());
    link().opendb("select * from 影片资料 where 影片编号 = ?", key);
    if (link().myrec.eof()) return false;
    link().myrec.remove();
    link().mycon.execute("delete from 演员 where 影片编号 = ?", key);
    link().closedb();
    txn.commit();
    return true;
}

}  // namespace rentora
