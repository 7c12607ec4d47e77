/*
 * Shows one customer's five fields below a search row and passes clicks, keys and edits to logic_,
 * which owns the form's state. The bindings carry edits from the widgets to the form, and
 * refresh() carries the form back to the widgets after a search or a commit. The logic also
 * decides whether the main button is visible, what it says, and when the screen may close.
 */
#include "ui/userview.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include "ui/lockedcombo.h"
#include "ui/picklist.h"
#include "ui/screens.h"
#include "ui/searchrow.h"
#include "ui/widgets.h"

namespace rentora::ui {

namespace {

constexpr const char* labels[5] = {"客户号：", "客户姓名：", "客户电话：", "客户OICQ：", "客户Email："};

}  // namespace

// The members build on each other: msg_ wraps the caller's message port together with a call to
// refresh(), ctx_ repeats ctx with msg_ in that port's place, and logic_ works on ctx_. Handing
// ctx straight to logic_ would bypass the wrapper.
userview::userview(context& ctx, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      msg_(ctx.msg, [this] { refresh(); }),
      ctx_{ctx.db, ctx.shared, msg_, ctx.clock, ctx.folders},
      logic_(ctx_) {
    setObjectName("user");
    setWindowTitle("客户管理");
    setFixedSize(420, 320);

    const searchrow row = addsearchrow(this);
    txtselect_ = row.txtselect;
    comsel_ = row.comsel;
    // The column is read through a callback, so a later choice in the combo counts without
    // attaching again.
    attachpicks(txtselect_, ctx.db, [this] { return comsel_->currentText().toStdString(); });
    connect(row.search, &clicklabel::clicked, this, [this] {
        logic_.search_click();
        refresh();
    });

    hline(QString("Frame1(0)"), QRect(12, 52, 396, 4), this);
    for (int i = 0; i < 5; ++i) {
        auto* label = new QLabel(labels[i], this);
        label->setObjectName(QString("Label1(%1)").arg(i));
        // Rows are 34 apart: the five start at 66, 100, 134, 168 and 202, and the last ends at
        // 226, above the line at 240.
        label->setGeometry(60, 66 + i * 34, 90, 24);
        auto* edit = new QLineEdit(this);
        name(edit, QString("Text1(%1)").arg(i), labels[i]);
        edit->setGeometry(150, 66 + i * 34, 200, 24);
        label->setBuddy(edit);
        // The logic answers every typed character: it refuses non-digits in
        // the number, telephone and OICQ fields with a message.
        filterkeys(edit, [this, i](char32_t key) { return logic_.text1_keypress(i, key); });
        text1_[i] = edit;
    }
    hline(QString("Frame1(1)"), QRect(12, 240, 396, 4), this);

    qd_ = button(0, "qd", logic_.form().qd.text.c_str(), QPoint(70, 256));
    connect(qd_, &clicklabel::clicked, this, [this] {
        logic_.qd_click();
        refresh();
    });
    auto* back = button(1, "Label2", logic_.form().Label2.text.c_str(), QPoint(220, 256));
    connect(back, &clicklabel::clicked, this, [this] {
        logic_.label2_click();
        if (logic_.closed()) accept();
    });

    // Loading waits until every widget exists, because refresh(), which msg_ can also call,
    // touches them all. Binding comes last, so the first fill does not count as typing.
    logic_.load();
    refresh();
    bindall();
}

clicklabel* userview::button(int index, const char* control, const char* caption, QPoint at) {
    // Image2 is the button's shadow, Image1 its face, and the label lies on the face.
    auto* shadow = backdrop(":/button.svg", QSize(130, 36), this);
    shadow->setObjectName(QString("Image2(%1)").arg(index));
    shadow->move(at + QPoint(2, 2));
    shadow->setEnabled(false);
    auto* face = backdrop(":/button.svg", QSize(130, 36), this);
    face->setObjectName(QString("Image1(%1)").arg(index));
    face->move(at);
    auto* label = new clicklabel(caption, face);
    name(label, control, caption);
    label->setGeometry(4, 4, 122, 28);
    // Kept for index 0 only, since refresh() shows and hides that button. The label is a child of
    // the face, but the shadow is a widget of its own and would stay behind.
    if (index == 0) qdpictures_ = {face, shadow};
    return label;
}

void userview::bindall() {
    auto& f = logic_.form();
    bind(txtselect_, f.txtselect, this);
    bind(comsel_, f.comsel, this);
    for (int i = 0; i < 5; ++i) bind(text1_[i], f.Text1[i], this);
}

void userview::refresh() {
    const auto& f = logic_.form();
    push(txtselect_, f.txtselect);
    push(comsel_, f.comsel);
    comsel_->setlocked(f.comsel.locked);
    for (int i = 0; i < 5; ++i) push(text1_[i], f.Text1[i]);
    qd_->setText(qs(f.qd.text));
    // The accessible name drops spaces around the caption, while the visible text keeps them.
    qd_->setAccessibleName(qs(f.qd.text).trimmed());
    qd_->setVisible(f.qd.visible);
    for (auto* picture : qdpictures_) picture->setVisible(f.qd.visible);
}

void userview::keyPressEvent(QKeyEvent* e) {
    // Escape does not close the screen; only Label2 does.
    if (e->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(e);
}

// Closing by the window system is refused until label2_click has brought the logic to its closed
// state.
void userview::closeEvent(QCloseEvent* e) {
    if (logic_.closed())
        e->accept();
    else
        e->ignore();
}

void show_user(QWidget* parent, context& ctx) {
    userview view(ctx, parent);
    view.exec();
}

}  // namespace rentora::ui
