/*
 * Joins an edit line and an open list into one control. Pointer clicks and key moves in the list
 * both leave as chosen() with the row, while push() writes the logic's state into both parts with
 * the list's own signals blocked.
 */
#include "ui/cdmactors.h"

#include <QLineEdit>
#include <QVBoxLayout>

#include "ui/cdmactorlist.h"
#include "ui/widgets.h"

namespace rentora::ui {

cdmactors::cdmactors(QWidget* parent) : QWidget(parent), edit_(new QLineEdit(this)), list_(new cdmactorlist(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(edit_);
    layout->addWidget(list_);
    setFocusProxy(edit_);
    // A pointer click chooses on release, so that one click opens one menu;
    // the arrow keys choose as they move the current row.
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { emit chosen(list_->row(item)); });
    connect(list_, &cdmactorlist::keyed, this, &cdmactors::chosen);
}

QListWidget* cdmactors::list() const { return list_; }

void cdmactors::push(const listcontrol& c, bool selectline) {
    QStringList items;
    for (const auto& i : c.items) items << qs(i);
    QStringList now;
    for (int i = 0; i < list_->count(); ++i) now << list_->item(i)->text();
    const QSignalBlocker block(list_);
    // An unchanged list is not refilled, which keeps its current row and scroll position.
    if (now != items) {
        list_->clear();
        list_->addItems(items);
    }
    // Only a cleared selection is copied; otherwise the list keeps the row it has.
    if (c.selected < 0) list_->setCurrentRow(-1);
    if (edit_->text() != qs(c.text)) edit_->setText(qs(c.text));
    // Comes after setText(), which drops any selection.
    if (selectline) edit_->selectAll();
    edit_->setReadOnly(c.locked);
    setVisible(c.visible);
    setback(edit_, c.back);
    setback(list_, c.back);
}

}  // namespace rentora::ui
