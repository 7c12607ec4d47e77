// The result grid's popup menu: "修改光盘" loads the clicked film for a modify,
// "册除光盘" deletes the film the clicked cell designates.
#include "catalogue/cdm.h"

#include "data/dberror.h"
#include "data/dblink.h"
#include "data/store.h"

namespace rentora {

void cdm::modicd_click() {
    // The whole modify configuration runs before the film is loaded.
    ctx_.shared.curop = "修改光盘";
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

void cdm::delecd_click() {
    ctx_.shared.curop = "删除光盘";
    tabclick(4);
    const std::string value = form.gridcell(form.gridrow, form.gridcol);
    const std::string field = form.gridcell(0, form.gridcol);
    form.comsel.text = field;
    form.txtselect.text = value;
    // A value that is no number, for a column compared as a number, finds no film.
    const auto q = filmsearch(field, value);
    bool deleted = false;
    try {
        deleted = q && griddelete(*q);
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
    try {
        fillgrid(*q, true);
    } catch (const dberror& e) {
        ctx_.msg.show(describe(e), icon::information);
    }
}

// Deletes the first film that the query returns together with its actor rows,
// which would otherwise pass to the next film given the same number.
bool cdm::griddelete(const filmquery& q) {
    dbtxn txn(ctx_.db);
    dbclose closer(link());
    link().opendb(q.sql, q.params);
    if (link().myrec.eof()) return false;
    const auto number = link().myrec.get("影片编号");
    link().myrec.remove();
    if (number) link().mycon.execute("delete from 演员 where 影片编号 = ?", {dbvalue(*number)});
    link().closedb();
    txn.commit();
    return true;
}

}  // namespace rentora
