#include "ui/picklist.h"

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QStatusBar>

#include "data/dberror.h"
#include "store/searchindex.h"

namespace rentora::ui {

namespace {
constexpr int shown_rows = 8;
}

picklist::picklist(QLineEdit* field, source names, failure failed)
    : QObject(field), field_(field), names_(std::move(names)), failed_(std::move(failed)) {
    // A child of the window, not a popup of its own: the keyboard stays in
    // the field, so typing goes on while the list follows.
    list_ = new QListWidget(field->window());
    list_->setObjectName(field->objectName() + "-picks");
    list_->setAccessibleName("候选名称");
    list_->setAccessibleDescription(field->accessibleName());
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->hide();
    connect(field_, &QLineEdit::textEdited, this, &picklist::typed);
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { choose(list_->row(item)); });
    field_->installEventFilter(this);
    // A press anywhere but on the field or the list closes it: a picture that
    // takes no focus (the counter's lookup), a tab, another field.
    qApp->installEventFilter(this);
}

bool picklist::isopen() const { return list_->isVisible(); }

void picklist::typed(const QString& text) {
    if (filling_) return;
    try {
        picks_ = names_(text.toStdString());
    } catch (const dberror&) {
        picks_.clear();  // no list is no harm: the exact lookup still tells what is wrong
        // But an empty list must not pass for "no such name": the main
        // window's status bar says what happened, once.
        if (const std::string notice = failed_ ? failed_() : std::string(); !notice.empty()) tell(notice);
    }
    list_->clear();
    if (picks_.empty()) return close();
    for (const auto& p : picks_) {
        const QString entry = QString::fromStdString(p.detail.empty() ? p.name : p.name + "　" + p.detail);
        auto* item = new QListWidgetItem(entry, list_);
        item->setData(Qt::AccessibleTextRole, entry);
    }
    place();
    list_->show();
    list_->raise();
    QAccessibleEvent shown(list_, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

void picklist::tell(const std::string& notice) {
    // The field's own window, or the one a dialog was opened over, or else
    // the program's main window wherever it is.
    QMainWindow* main = nullptr;
    for (QWidget* w = field_; w != nullptr && main == nullptr; w = w->parentWidget())
        main = qobject_cast<QMainWindow*>(w);
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (main == nullptr) main = qobject_cast<QMainWindow*>(top);
    }
    if (main != nullptr) main->statusBar()->showMessage(QString::fromStdString(notice), 30000);
}

void picklist::place() {
    // The field may have moved into another window since: the list follows it.
    if (list_->parentWidget() != field_->window()) list_->setParent(field_->window());
    const QPoint at = field_->mapTo(field_->window(), QPoint(0, field_->height()));
    const int rows = std::min(list_->count(), shown_rows);
    const int height = rows * list_->sizeHintForRow(0) + 2 * list_->frameWidth();
    list_->setGeometry(at.x(), at.y(), std::max(field_->width(), 260), height);
}

void picklist::announce(int row) {
    QAccessibleEvent focus(list_, QAccessible::Focus);
    focus.setChild(row);
    QAccessible::updateAccessibility(&focus);
}

void picklist::choose(int row) {
    if (row < 0 || row >= static_cast<int>(picks_.size())) return;
    const QString name = QString::fromStdString(picks_[static_cast<std::size_t>(row)].name);
    close();
    field_->setText(name);
    // The field hands on what it holds as if typed, without asking again.
    filling_ = true;
    emit field_->textEdited(name);
    filling_ = false;
}

void picklist::close() {
    list_->hide();
    list_->clear();
    picks_.clear();
}

bool picklist::eventFilter(QObject* watched, QEvent* event) {
    if (!isopen()) return false;
    if (event->type() == QEvent::MouseButtonPress) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w != nullptr && w != field_ && w != list_ && !list_->isAncestorOf(w)) close();
        return false;
    }
    if (watched != field_) return false;
    if (event->type() == QEvent::FocusOut) {
        if (!list_->underMouse()) close();
        return false;
    }
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    const int count = list_->count();
    const int row = list_->currentRow();
    switch (key) {
        case Qt::Key_Down:
            list_->setCurrentRow(row + 1 < count ? row + 1 : 0);
            announce(list_->currentRow());
            return true;
        case Qt::Key_Up:
            list_->setCurrentRow(row > 0 ? row - 1 : count - 1);
            announce(list_->currentRow());
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (row < 0) {
                close();
                return false;  // nothing chosen: Enter does what it always did
            }
            choose(row);
            return true;
        case Qt::Key_Escape:
            close();
            return true;
        default:
            return false;
    }
}

picklist* attachpicks(QLineEdit* field, store& db, std::function<std::string()> column) {
    return new picklist(
        field, [&db, column = std::move(column)](const std::string& text) { return pick_names(db, column(), text); },
        [&db] { return pick_failed(db); });
}

}  // namespace rentora::ui
