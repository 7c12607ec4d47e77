/*
 * Lays out three editable lists and two price fields and passes what the user does to logic_,
 * which holds the data and decides when the screen may close. Edits reach the logic through the
 * bindings made in bindall(), clicks and keys through direct calls. After a call that may change
 * the data, refresh() copies the logic's form back into the widgets. The constructor loads the
 * data itself, so show_setff can look at closed() before it runs the dialog.
 */
#include "ui/setffview.h"

#include <QCloseEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>

#include "ui/screens.h"
#include "ui/setffcombo.h"
#include "ui/widgets.h"

namespace rentora::ui {

namespace {

constexpr const char* listlabels[3] = {"影片类型：", "影片格式：", "影片语言："};
constexpr const char* pricelabels[2] = {"影片购买价格：", "影片出租价格："};

}  // namespace

setffview::setffview(context& ctx, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), logic_(ctx) {
    setObjectName("setff");
    setWindowTitle("[ 设置基本数据 ]");
    setFixedSize(480, 330);

    dele_ = new QMenu(this);
    dele_->setObjectName("dele");
    QAction* del = dele_->addAction("删除数据");
    del->setObjectName("del");
    // del_click takes no index: the entry meant is the one that chosen() passed to combo1_click
    // before opening this menu.
    connect(del, &QAction::triggered, this, [this] {
        logic_.del_click();
        refresh();
    });

    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(listlabels[i], this);
        label->setObjectName(QString("Label1(%1)").arg(i));
        label->setGeometry(16 + i * 154, 14, 140, 22);
        auto* combo = new setffcombo(QString("Combo1(%1)").arg(i), listlabels[i], this);
        combo->setGeometry(16 + i * 154, 38, 140, 170);
        label->setBuddy(combo->edit());
        // Enter is handed over as key 13, the carriage return, and the refresh then shows what the
        // logic made of the line.
        onenter(combo->edit(), [this, i] {
            logic_.combo1_keypress(i, 13);
            refresh();
        });
        // A click on the row that is already current raises no currentRowChanged, so the click
        // itself reports the entry again through chosen() before the menu opens.
        connect(combo->list(), &QListWidget::itemClicked, this,
                [this, i, combo](QListWidgetItem* item) { chosen(i, combo->list()->row(item), QCursor::pos()); });
        // Keyboard users choose an entry with the arrows and open the menu with
        // the menu key.
        connect(combo->list(), &QListWidget::currentRowChanged, this,
                [this, i](int row) { logic_.combo1_click(i, row); });
        // The menu applies to the current row, and a row of -1 opens none. The point arrives in
        // viewport coordinates, hence the mapping through the viewport.
        connect(combo->list(), &QWidget::customContextMenuRequested, this, [this, i, combo](QPoint at) {
            const int row = combo->list()->currentRow();
            if (row >= 0) chosen(i, row, combo->list()->viewport()->mapToGlobal(at));
        });
        combo1_[i] = combo;
    }

    for (int i = 0; i < 2; ++i) {
        auto* label = new QLabel(pricelabels[i], this);
        // The numbering goes on from the three list labels, so the prices get Label1(3) and
        // Label1(4).
        label->setObjectName(QString("Label1(%1)").arg(i + 3));
        label->setGeometry(16 + i * 230, 224, 100, 24);
        auto* edit = new QLineEdit(this);
        name(edit, QString("Text1(%1)").arg(i), pricelabels[i]);
        edit->setGeometry(116 + i * 230, 224, 80, 24);
        label->setBuddy(edit);
        auto* unit = new QLabel("元", this);
        unit->setObjectName(QString("Label2(%1)").arg(i));
        unit->setGeometry(200 + i * 230, 224, 20, 24);
        text1_[i] = edit;
    }

    auto* shadow = backdrop(":/button.svg", QSize(130, 36), this);
    shadow->setObjectName("Image2(0)");
    shadow->move(177, 272);
    shadow->setEnabled(false);
    auto* face = backdrop(":/button.svg", QSize(130, 36), this);
    face->setObjectName("Image1(0)");
    face->move(175, 270);
    auto* qd = new clicklabel(qs(logic_.form().qd.text), face);
    name(qd, "qd", qs(logic_.form().qd.text));
    qd->setGeometry(4, 4, 122, 28);
    connect(qd, &clicklabel::clicked, this, [this] {
        logic_.qd_click();
        if (logic_.closed()) accept();
    });

    // The widgets are filled before they are bound, so the first fill is not handed to the logic
    // as if the user had typed it.
    logic_.load();
    refresh();
    bindall();
}

void setffview::chosen(int list, int entry, QPoint at) {
    logic_.combo1_click(list, entry);
    refresh();
    dele_->exec(at);
}

void setffview::bindall() {
    auto& f = logic_.form();
    for (int i = 0; i < 3; ++i) bind(combo1_[i]->edit(), f.Combo1[i], this);
    for (int i = 0; i < 2; ++i) bind(text1_[i], f.Text1[i], this);
}

void setffview::refresh() {
    const auto& f = logic_.form();
    for (int i = 0; i < 3; ++i) {
        push(combo1_[i]->edit(), f.Combo1[i]);
        QListWidget* list = combo1_[i]->list();
        // Refilling the list and setting its row would otherwise raise currentRowChanged, and the
        // logic would receive a combo1_click that the user never made.
        const QSignalBlocker block(list);
        push(list, f.Combo1[i]);
        list->setCurrentRow(f.Combo1[i].selected);
    }
    for (int i = 0; i < 2; ++i) push(text1_[i], f.Text1[i]);
}

void setffview::keyPressEvent(QKeyEvent* e) {
    // Escape does not close the screen; only the commit does.
    if (e->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(e);
}

// A close request from the window system is refused until the logic reports itself closed.
void setffview::closeEvent(QCloseEvent* e) {
    if (logic_.closed())
        e->accept();
    else
        e->ignore();
}

void show_setff(QWidget* parent, context& ctx) {
    setffview view(ctx, parent);
    // A screen whose data could not be read has said so and does not open.
    if (view.logic().closed()) return;
    view.exec();
}

}  // namespace rentora::ui
