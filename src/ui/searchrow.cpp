/*
 * Builds the search controls at fixed positions in one row, as children of the given parent, and
 * returns plain pointers to the three that the caller works with. No signals are connected here;
 * userview, for one, attaches its own handlers.
 */
#include "ui/searchrow.h"

#include <QLabel>
#include <QLineEdit>

#include "ui/lockedcombo.h"
#include "ui/widgets.h"

namespace rentora::ui {

searchrow addsearchrow(QWidget* parent) {
    auto* find = new QLabel("查询信息：", parent);
    find->setObjectName("Labinfo(1)");
    find->setGeometry(16, 16, 76, 24);
    auto* value = new QLineEdit(parent);
    name(value, "txtselect(0)", "查询信息：");
    value->setGeometry(92, 16, 130, 24);
    find->setBuddy(value);
    auto* column = new lockedcombo(parent);
    name(column, "comsel(0)", "查询项目");
    column->setGeometry(230, 16, 120, 24);
    auto* search = clicklabel::picture(":/search.svg", QSize(24, 24), "查询", parent);
    search->setObjectName("search(0)");
    search->move(360, 16);
    return {value, column, search};
}

}  // namespace rentora::ui
