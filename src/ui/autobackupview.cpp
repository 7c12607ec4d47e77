/*
 * Builds the dialog for the automatic backup's settings on top of a form that the logic object
 * loads and saves. The text fields are filled from the form and joined to it with bind, while the
 * check boxes are copied back only on saving. The dialog is accepted only when the logic reports a
 * successful save.
 */
#include "ui/autobackupview.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ui/screens.h"
#include "ui/widgets.h"

namespace rentora::ui {

namespace {

// The parent owns the label and the field, so callers use the returned pointer without deleting
// it.
QLineEdit* field(QWidget* parent, const QString& label, const QString& object, int y, int width) {
    auto* l = new QLabel(label, parent);
    l->setGeometry(20, y, 100, 26);
    auto* e = new QLineEdit(parent);
    name(e, object, label);
    e->setGeometry(120, y, width, 26);
    l->setBuddy(e);
    return e;
}

// The width is fixed at 150: the first box, at x 120, ends at 270, just short of the second at
// 280. A longer caption needs the positions changed too.
QCheckBox* option(QWidget* parent, const QString& caption, const QString& object, int x, int y) {
    auto* c = new QCheckBox(caption, parent);
    name(c, object, caption);
    c->setGeometry(x, y, 150, 26);
    return c;
}

}  // namespace

autobackupview::autobackupview(context& ctx, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      logic_(ctx, form_) {
    setObjectName("autobackup");
    setWindowTitle("自动备份");
    setFixedSize(470, 250);
    // Must come before the widgets are made, since they take their first texts and ticks from the
    // form.
    logic_.load();
    folder_ = field(this, "备份文件夹：", "folder", 20, 230);
    unlimited(folder_);
    folder_->setText(qs(form_.folder.text));
    bind(folder_, form_.folder, this);
    auto* pick = new QPushButton("选择……", this);
    name(pick, "pick", "选择……");
    // Keeps this button from taking Enter over from 确定 when it has the focus.
    pick->setAutoDefault(false);
    pick->setGeometry(360, 20, 90, 26);
    connect(pick, &QPushButton::clicked, this, [this] {
        logic_.pick();
        // The field is refilled from the form whatever the outcome of the pick, so the two agree
        // afterwards.
        folder_->setText(qs(form_.folder.text));
    });
    keep_ = field(this, "保留份数：", "keep", 60, 80);
    keep_->setText(qs(form_.keep.text));
    bind(keep_, form_.keep, this);
    auto* when = new QLabel("何时备份：", this);
    when->setGeometry(20, 100, 100, 26);
    atstart_ = option(this, "每天第一次启动", "atstart", 120, 100);
    atexit_ = option(this, "退出时", "atexit", 280, 100);
    atstart_->setChecked(form_.atstart);
    atexit_->setChecked(form_.atexit);
    auto* hint = new QLabel("备份文件夹留空即不再自动备份。", this);
    hint->setGeometry(20, 140, 430, 24);

    auto* ok = new QPushButton("确定", this);
    name(ok, "Command1", "确定");
    ok->setGeometry(130, 195, 90, 30);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { save(); });
    auto* cancel = new QPushButton("取消", this);
    name(cancel, "Command2", "取消");
    cancel->setAutoDefault(false);
    cancel->setGeometry(250, 195, 90, 30);
    // Leaves without calling the logic's save.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    folder_->setFocus();
}

void show_autobackup(QWidget* parent, context& ctx) {
    autobackupview view(ctx, parent);
    view.exec();
}

// The ticks must reach the form before the logic saves it. When saving returns false the dialog
// stays open with the entries in place.
void autobackupview::save() {
    form_.atstart = atstart_->isChecked();
    form_.atexit = atexit_->isChecked();
    if (logic_.save()) accept();
}

}  // namespace rentora::ui
