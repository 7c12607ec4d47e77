#include "ui/lockedcombo.h"

#include <QKeyEvent>
#include <QWheelEvent>

namespace rentora::ui {

lockedcombo::lockedcombo(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    // Typed text is a value of its own, never a new entry of the fixed list.
    setInsertPolicy(QComboBox::NoInsert);
}

void lockedcombo::showPopup() {
    if (!locked_) QComboBox::showPopup();
}

void lockedcombo::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_F4:
            if (locked_) return;
            break;
        default:
            break;
    }
    QComboBox::keyPressEvent(e);
}

void lockedcombo::wheelEvent(QWheelEvent* e) {
    if (locked_) {
        e->ignore();
        return;
    }
    QComboBox::wheelEvent(e);
}

}  // namespace rentora::ui
