/*
 * Builds what the record screens share and turns clicks into calls on the derived class. A click
 * on the search picture or on qd runs search() or commit() and then refresh(), which redraws the
 * widgets; Label2 runs back() alone. Messages sent through ctx_ refresh the widgets first as well.
 * The derived class has to call addbuttons() before pushqd(), which uses the label made there.
 */
#include "ui/recorddialog.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include "ui/lockedcombo.h"
#include "ui/picklist.h"
#include "ui/searchrow.h"
#include "ui/widgets.h"

namespace rentora::ui {

// Code given ctx_ instead of ctx shows its messages through msg_. That calls the virtual
// refresh(), so no message may be shown while this constructor runs.
recorddialog::recorddialog(context& ctx, QWidget* parent, const char* objectname, const char* title, layout at)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      msg_(ctx.msg, [this] { refresh(); }),
      ctx_{ctx.db, ctx.shared, msg_, ctx.clock, ctx.folders},
      at_(at) {
    setObjectName(objectname);
    setWindowTitle(title);
    setFixedSize(at.size);

    const searchrow row = addsearchrow(this);
    txtselect_ = row.txtselect;
    comsel_ = row.comsel;
    attachpicks(txtselect_, ctx.db, [this] { return comsel_->currentText().toStdString(); });
    connect(row.search, &clicklabel::clicked, this, [this] {
        search();
        refresh();
    });
    hline(QString("Frame1(0)"), QRect(12, 52, 396, 4), this);
}

QLabel* recorddialog::addlabel(int row, const char* text) {
    auto* label = new QLabel(text, this);
    label->setObjectName(QString("Label1(%1)").arg(row));
    label->setGeometry(60, 66 + row * at_.step, at_.labelwidth, 24);
    return label;
}

void recorddialog::place(int row, QLabel* label, QWidget* field, const QString& objectname) {
    name(field, objectname, label->text());
    // The label width cancels out: at 80 the field starts at x 140 and is 210 wide, so it still
    // ends at 350.
    field->setGeometry(60 + at_.labelwidth, 66 + row * at_.step, 290 - at_.labelwidth, 24);
    label->setBuddy(field);
}

void recorddialog::addbuttons(const QString& qdcaption, const QString& backcaption) {
    hline(QString("Frame1(1)"), QRect(12, at_.lowerrule, 396, 4), this);
    qd_ = button(0, "qd", qdcaption, QPoint(70, at_.buttons));
    connect(qd_, &clicklabel::clicked, this, [this] {
        commit();
        refresh();
    });
    auto* label2 = button(1, "Label2", backcaption, QPoint(220, at_.buttons));
    connect(label2, &clicklabel::clicked, this, [this] { back(); });
}

clicklabel* recorddialog::button(int index, const char* objectname, const QString& caption, QPoint at) {
    // Image2 is the button's shadow, Image1 its face, and the label lies on the face.
    auto* shadow = backdrop(":/button.svg", QSize(130, 36), this);
    shadow->setObjectName(QString("Image2(%1)").arg(index));
    shadow->move(at + QPoint(2, 2));
    shadow->setEnabled(false);
    auto* face = backdrop(":/button.svg", QSize(130, 36), this);
    face->setObjectName(QString("Image1(%1)").arg(index));
    face->move(at);
    auto* label = new clicklabel(caption, face);
    name(label, objectname, caption);
    label->setGeometry(4, 4, 122, 28);
    // Only qd is ever hidden, so only its pictures are kept for pushqd().
    if (index == 0) qdpictures_ = {face, shadow};
    return label;
}

void recorddialog::bindsearch(control& txtselect, control& comsel) {
    bind(txtselect_, txtselect, this);
    bind(comsel_, comsel, this);
}

void recorddialog::pushsearch(const control& txtselect, const listcontrol& comsel) {
    push(txtselect_, txtselect);
    push(comsel_, comsel);
    comsel_->setlocked(comsel.locked);
}

void recorddialog::pushqd(const control& qd) {
    qd_->setText(qs(qd.text));
    qd_->setAccessibleName(qs(qd.text).trimmed());
    qd_->setVisible(qd.visible);
    // The shadow is no parent of the label, so hiding the label would leave it standing.
    for (auto* picture : qdpictures_) picture->setVisible(qd.visible);
}

void recorddialog::keyPressEvent(QKeyEvent* e) {
    // QDialog would answer Escape with reject(), which does not ask mayclose().
    if (e->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(e);
}

void recorddialog::closeEvent(QCloseEvent* e) {
    if (mayclose()) {
        e->accept();
    } else {
        e->ignore();
    }
}

}  // namespace rentora::ui
