/*
 * Stacks an edit line on a list without gaps and gives both, and their container, the same
 * accessible name; reacting to their signals is left to the owner.
 */
#include "ui/setffcombo.h"

#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

#include "ui/widgets.h"

namespace rentora::ui {

setffcombo::setffcombo(const QString& control, const QString& accessible, QWidget* parent)
    : QWidget(parent), edit_(new QLineEdit(this)), list_(new QListWidget(this)) {
    name(this, control, accessible);
    name(edit_, "edit", accessible);
    name(list_, "list", accessible);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Makes the list emit customContextMenuRequested, which setffview answers with its menu.
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(edit_);
    layout->addWidget(list_);
    // Focus given to the combo lands in the edit line.
    setFocusProxy(edit_);
}

}  // namespace rentora::ui
