#include "ui/cdmactorlist.h"

#include <QKeyEvent>

namespace rentora::ui {

void cdmactorlist::keyPressEvent(QKeyEvent* e) {
    const int before = currentRow();
    QListWidget::keyPressEvent(e);
    if (currentRow() >= 0 && currentRow() != before) emit keyed(currentRow());
}

void cdmactorlist::focusInEvent(QFocusEvent* e) {
    const bool none = currentRow() < 0;
    QListWidget::focusInEvent(e);
    // Nothing was chosen before the focus came, and nothing is now.
    if (none && currentRow() >= 0) setCurrentIndex(QModelIndex());
}

}  // namespace rentora::ui
