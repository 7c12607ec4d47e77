// Copies between the catalogue's widgets and its logic's form.
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>

#include "ui/cdmactors.h"
#include "ui/cdmgrid.h"
#include "ui/cdmview.h"
#include "ui/widgets.h"

namespace rentora::ui {

// Called once by the constructor, after the first refresh() has filled the widgets.
void cdmview::bindall() {
    auto& f = logic_.form;
    for (int i = 0; i < 8; ++i) bind(txtinfo_[i], f.txtinfo[i], this);
    bind(txtinfo8_, f.intro(), this);
    bind(combo1_->edit(), f.Combo1, this);
    listcontrol* combos[3] = {&f.Combo2, &f.Combo3, &f.Combo4};
    for (int i = 0; i < 3; ++i) bind(combos_[i], *combos[i], this);
    bind(txtselect_, f.txtselect, this);
    bind(comsel_, f.comsel, this);
}

void cdmview::refresh() {
    auto& f = logic_.form;
    setWindowTitle(qs(f.caption));
    {
        // Setting the tab would otherwise signal currentChanged, whose handler runs tabclick() and
        // then refresh() again. The form counts tabs from 1, the tab bar from 0.
        const QSignalBlocker block(tabs_);
        tabs_->setCurrentIndex(f.tab - 1);
    }
    for (int i = 0; i < 8; ++i) push(txtinfo_[i], f.txtinfo[i]);
    push(txtinfo8_, f.intro());
    combo1_->push(f.Combo1, f.selectline);
    // A one-time request: left set, it would select the line again at the next refresh.
    f.selectline = false;
    const listcontrol* combos[3] = {&f.Combo2, &f.Combo3, &f.Combo4};
    for (int i = 0; i < 3; ++i) push(combos_[i], *combos[i]);
    push(lstinfo_, f.lstinfo);
    push(txtselect_, f.txtselect);
    push(comsel_, f.comsel);
    for (QWidget* w : searchrow_) w->setVisible(f.searchrow);

    // The model is reset only after a new fill, since a reset drops the view's current cell and
    // selection.
    if (gridfills_ != f.gridfills) {
        gridfills_ = f.gridfills;
        model_->reload();
    }
    grid_->setVisible(f.MSHFlexGrid1.visible);
    // reload() signals progress before the grid's visibility is updated, so the bar and the button
    // are set again here.
    const bool finding = model_->finding() && f.MSHFlexGrid1.visible;
    gridprogress_->setVisible(finding);
    gridstop_->setVisible(finding);
    frame1_->setVisible(f.Frame1.visible);
    if (f.Frame1.visible) frame1_->raise();
    applyfocus();

    const auto popup = f.popup;
    // Cleared before the menu opens, so that a later refresh does not open it again.
    f.popup = cdmform::menu::none;
    if (popup == cdmform::menu::list)
        listmenu_->popup(QCursor::pos());
    else if (popup == cdmform::menu::modimsf)
        gridmenu_->popup(QCursor::pos());
}

// Chains the controls in the logic's focus order; hidden ones are passed over.
void cdmview::applyfocus() {
    auto order = logic_.focusorder();
    if (order == order_) return;
    order_ = std::move(order);
    QWidget* last = nullptr;
    for (const auto& n : order_) {
        auto it = byname_.find(n);
        if (it == byname_.end()) continue;
        // A name without a widget leaves no gap: with an unknown name between two known ones, the
        // first is chained directly to the second.
        if (last != nullptr) setTabOrder(last, it->second);
        last = it->second;
    }
}

}  // namespace rentora::ui
