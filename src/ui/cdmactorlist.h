#pragma once

#include <QListWidget>

namespace rentora::ui {

// The always-open list of the actor combo Combo1. An entry is chosen by a key
// that moves the current row onto it (a pointer click is the combo's own
// signal). The focus arriving by Tab chooses nothing: the list would make its
// first row current then, and that must not open the removal menu.
class cdmactorlist : public QListWidget {
    Q_OBJECT
public:
    using QListWidget::QListWidget;

signals:
    void keyed(int row);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
};

}  // namespace rentora::ui
