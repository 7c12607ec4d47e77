/*
 * Runs the administrator screen: a search row above, four fields below, and two buttons made of
 * pictures with a label on top. The fields are bound to logic_; a click on search or qd calls
 * logic_, and refresh then shows its texts, locks and visibility. The way out for the person is
 * Label2, which calls leave, since Escape and close requests are turned down until then.
 */
#include "ui/mangerview.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include "admins/pwmask.h"
#include "ui/lockedcombo.h"
#include "ui/picklist.h"
#include "ui/screens.h"
#include "ui/searchrow.h"
#include "ui/widgets.h"

namespace rentora::ui {

namespace {

// Label1(i) and the field it names; Label1(2) names Combo1.
constexpr const char* labels[4] = {"管理员姓名：", "管理员密码：", "管理员级别：", "解屏密码："};

}  // namespace

// logic_ does not get the caller's context but ctx_, which differs in its message port: msg_ wraps
// the caller's and is given refresh to call. Each of msg_, ctx_ and logic_ is built from the one
// before, so they must be declared in that order.
mangerview::mangerview(context& ctx, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      msg_(ctx.msg, [this] { refresh(); }),
      ctx_{ctx.db, ctx.shared, msg_, ctx.clock, ctx.folders},
      logic_(ctx_) {
    setObjectName("manger");
    setWindowTitle("操作员管理");
    setFixedSize(420, 290);

    const searchrow row = addsearchrow(this);
    txtselect_ = row.txtselect;
    comsel_ = row.comsel;
    // The combo box is read at each call, so the picks follow the search field chosen at that
    // moment.
    attachpicks(txtselect_, ctx.db, [this] { return comsel_->currentText().toStdString(); });
    connect(row.search, &clicklabel::clicked, this, [this] {
        logic_.search_click();
        refresh();
    });

    hline(QString("Frame1(0)"), QRect(12, 52, 396, 4), this);
    for (int i = 0; i < 4; ++i) {
        auto* label = new QLabel(labels[i], this);
        label->setObjectName(QString("Label1(%1)").arg(i));
        label->setGeometry(60, 66 + i * 36, 100, 24);
        QWidget* field = nullptr;
        // Row 2 is the combo box, so text1_[2] stays null; that is why bindall and refresh go
        // through 0, 1 and 3 only.
        if (i == 2) {
            combo1_ = new lockedcombo(this);
            field = combo1_;
            name(combo1_, "Combo1", labels[i]);
        } else {
            auto* edit = new QLineEdit(this);
            field = edit;
            name(edit, QString("Text1(%1)").arg(i), labels[i]);
            if (i != 0) {
                masked(edit);
                // A character typed into the mask of a stored password replaces it whole.
                filterkeys(edit, [edit](char32_t key) {
                    // Control keys leave the mask alone: Backspace (0x08) is below 0x20 and Delete
                    // is 0x7f. An "a" (0x61) clears the mask first and is then the field's only
                    // character.
                    if (key >= 0x20 && key != 0x7f && holdsmask(ss(edit->text()))) edit->clear();
                    return true;
                });
            }
            text1_[i] = edit;
        }
        field->setGeometry(160, 66 + i * 36, 190, 24);
        label->setBuddy(field);
    }
    hline(QString("Frame1(1)"), QRect(12, 212, 396, 4), this);

    qd_ = button(0, "qd", qs(logic_.qd.text), QPoint(70, 232));
    connect(qd_, &clicklabel::clicked, this, [this] {
        logic_.qd_click();
        refresh();
    });
    auto* back = button(1, "Label2", qs(logic_.Label2.text), QPoint(220, 232));
    // Nothing is saved and nothing is asked: the fields go with the screen.
    connect(back, &clicklabel::clicked, this, [this] { leave(); });

    // Shown first and bound after, so the first fill is not taken for typing.
    refresh();
    bindall();
}

// Builds one button and returns its label, the part that takes the clicks. The shadow is made
// first so that it lies beneath the face, two pixels right and down: for (70, 232) it is at (72,
// 234).
clicklabel* mangerview::button(int index, const char* control, const QString& caption, QPoint at) {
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
    // Only qd can be hidden, so only its pictures are kept for refresh.
    if (index == 0) qdpictures_ = {face, shadow};
    return label;
}

void mangerview::bindall() {
    bind(txtselect_, logic_.txtselect[0], this);
    bind(comsel_, logic_.comsel[0], this);
    for (int i : {0, 1, 3}) bind(text1_[i], logic_.Text1[i], this);
    bind(combo1_, logic_.Combo1, this);
}

void mangerview::refresh() {
    push(txtselect_, logic_.txtselect[0]);
    push(comsel_, logic_.comsel[0]);
    comsel_->setlocked(logic_.comsel[0].locked);
    for (int i : {0, 1, 3}) push(text1_[i], logic_.Text1[i]);
    push(combo1_, logic_.Combo1);
    // The lock holds back the person's popup, keys and wheel, not push, so a locked box still
    // shows a new value from the logic.
    combo1_->setlocked(logic_.Combo1.locked);
    qd_->setText(qs(logic_.qd.text));
    qd_->setAccessibleName(qs(logic_.qd.text).trimmed());
    qd_->setVisible(logic_.qd.visible);
    // The shadow is a sibling of the face, not its child, so it has to be hidden separately.
    for (auto* picture : qdpictures_) picture->setVisible(logic_.qd.visible);
}

void mangerview::leave() {
    // Set before accept, so that a close event arising from it is let through by closeEvent.
    leaving_ = true;
    accept();
}

void mangerview::keyPressEvent(QKeyEvent* e) {
    // Escape does not close the screen; only Label2 does.
    if (e->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(e);
}

// A close request from outside, such as the window manager's, finds leaving_ false and is ignored.
void mangerview::closeEvent(QCloseEvent* e) {
    if (leaving_) {
        e->accept();
    } else {
        e->ignore();
    }
}

// Blocks until the screen is left; the view and its unsaved fields are destroyed on return.
void show_manger(QWidget* parent, context& ctx) {
    mangerview view(ctx, parent);
    view.exec();
}

}  // namespace rentora::ui
