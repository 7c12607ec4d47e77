// The counter as a till: a barcode scanner types a disc's or a member card's
// code and Enter into the field that has the keyboard.
#include "counter/counter.h"
#include "counter/undo.h"
#include "data/dberror.h"
#include "data/dblink.h"
#include "data/schema.h"
#include "shell/ports.h"

namespace rentora {

void counterdesk::txtselect0_enter() {
    form_.clearfilm();
    std::string failure;
    // A film's name comes first, as the search picture finds it; a disc's
    // label holds the number, which only a text that is no name is taken for.
    bool found = lookupfilm(failure);
    if (!found && failure.empty() && !form_.txtselect[0].text.empty()) {
        found = lookupfilm(failure, true);
        // The actions find the film by the name in this field.
        if (found) form_.txtselect[0].text = form_.txtinfo[1].text;
    }
    if (!found) {
        ctx_.msg.show(failure.empty() ? std::string("没有此影片！！！") : failure, icon::information);
        form_.focus = 0;  // the next scan replaces what was not found
        return;
    }
    lookupactors();
    lookuprental();
    form_.focus = 1;  // then the member's card
}

bool counterdesk::txtselect1_enter() {
    form_.focus = 0;
    const std::string typed = form_.txtselect[1].text;
    if (typed.empty()) return true;
    try {
        dbclose closer(link_);
        link_.opendb("select * from 客户 where 客户姓名 = ?", {dbvalue(typed)});
        if (!link_.myrec.eof()) return true;
        link_.closedb();
        link_.opendb("select * from 客户 where 客户号 = ?", {dbvalue(typed)});
        if (link_.myrec.eof()) return true;
        form_.txtselect[1].text = link_.myrec.text("客户姓名");
        return false;
    } catch (const dberror& e) {
        // The name stays as typed; the member screen could not read it either.
        ctx_.msg.show(describe(e), icon::information);
        form_.focus = 1;
        return false;
    }
}

void counterdesk::undo_click() {
    undodesk(ctx_).last_click();
    form_.focus = 0;
}

}  // namespace rentora
