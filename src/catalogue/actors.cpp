// The small handlers of the catalogue screen: the actor list of Combo1, the
// digits-only detail fields and the grid's popup menu.
#include "catalogue/cdmdesk.h"

#include "shell/controls.h"

namespace rentora {

void cdmdesk::combo1_keydown(int key) {
    if (key != 13) return;
    // Nothing is tested: an empty line or a name already listed is appended as well.
    form.Combo1.items.push_back(form.Combo1.text);
    form.selectline = true;
}

void cdmdesk::combo1_click(int index) {
    if (index < 0 || index >= static_cast<int>(form.Combo1.items.size())) return;
    form.Combo1.selected = index;
    form.popup = cdmform::menu::list;
}

void cdmdesk::dele_click() {
    auto& c = form.Combo1;
    if (c.selected < 0 || c.selected >= static_cast<int>(c.items.size())) return;
    c.items.erase(c.items.begin() + c.selected);
    c.selected = -1;
}

bool cdmdesk::txtinfo_keypress(int index, char32_t key) {
    if (!isnumberfield(index) || isdigitkey(key)) return true;
    // Every other typed character is refused, Backspace and Enter included, also
    // while the field is read-only; Delete types none and is not seen here.
    ctx_.msg.show("请输入数字！！！", icon::information);
    return false;
}

void cdmdesk::grid_click(int row, int col, int endrow) {
    form.gridrow = row;
    form.gridcol = col;
    form.gridend = endrow;
    form.popup = cdmform::menu::modimsf;
}

}  // namespace rentora
