/*
 * Builds a fixed-size form and binds its two edits to the desk's controls, so the logic works on
 * those controls and not on the widgets. run_cashup loads the shift before it runs the dialog. A
 * failed load returns false without opening it, so the caller sees the same result as after a
 * cancel.
 */
#include "ui/cashupview.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ui/widgets.h"

namespace rentora::ui {

cashupview::cashupview(context& ctx, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      logic_(ctx) {
    setObjectName("cashup");
    setWindowTitle("交班对账");
    setFixedSize(420, 330);
    auto* shift = new QLabel(this);
    shift->setObjectName("Label1");
    shift->setGeometry(20, 16, 380, 150);
    shift->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    figures_ = shift;

    // The three arrays run in step: index 0 is the counted cash, at y 180, and index 1 the note,
    // at y 220.
    const char* captions[2] = {"清点现金：", "备注："};
    QLineEdit** fields[2] = {&counted_, &note_};
    control* logic[2] = {&logic_.counted, &logic_.note};
    for (int i = 0; i < 2; ++i) {
        auto* label = new QLabel(captions[i], this);
        label->setGeometry(20, 180 + i * 40, 100, 26);
        auto* edit = new QLineEdit(this);
        name(edit, i == 0 ? "txtcounted" : "txtnote", captions[i]);
        edit->setGeometry(120, 180 + i * 40, 270, 26);
        label->setBuddy(edit);
        bind(edit, *logic[i], this);
        *fields[i] = edit;
    }
    auto* ok = new QPushButton("确定", this);
    name(ok, "Command1", "确定");
    ok->setGeometry(110, 275, 90, 30);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] {
        // When qd_click returns false the dialog stays open.
        if (logic_.qd_click()) accept();
    });
    auto* cancel = new QPushButton("取消", this);
    name(cancel, "Command2", "取消");
    // Buttons in a Qt dialog are auto-default, so a focused 取消 would take Enter; with this off,
    // Enter goes to 确定.
    cancel->setAutoDefault(false);
    cancel->setGeometry(220, 275, 90, 30);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    counted_->setFocus();
}

bool cashupview::load() {
    if (!logic_.load()) return false;
    QStringList lines;
    for (const auto& l : logic_.lines()) lines << qs(l);
    // The cast holds because the constructor stores a QLabel in figures_.
    static_cast<QLabel*>(figures_)->setText(lines.join("\n"));
    return true;
}

bool run_cashup(QWidget* parent, context& ctx) {
    cashupview view(ctx, parent);
    if (!view.load()) return false;
    return view.exec() == QDialog::Accepted;
}

}  // namespace rentora::ui
