#pragma once

#include <QWidget>

#include "shell/controls.h"

class QLineEdit;
class QListWidget;

namespace rentora::ui {

class cdmactorlist;

// A simple combo box: an edit line above a list that is always open, as the
// catalogue's actor list Combo1 is drawn.
class cdmactors : public QWidget {
    Q_OBJECT
public:
    explicit cdmactors(QWidget* parent);
    QLineEdit* edit() const { return edit_; }
    QListWidget* list() const;

    void push(const listcontrol& c, bool selectline);

signals:
    // The user chose an entry, with the pointer or the arrow keys.
    void chosen(int index);

private:
    QLineEdit* edit_;
    cdmactorlist* list_;
};

}  // namespace rentora::ui
