#include "ui/spview.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ui/screens.h"
#include "ui/widgets.h"

namespace rentora::ui {

spview::spview(context& ctx, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), logic_(ctx) {
    setObjectName("sp");
    setWindowTitle("锁屏系统启动");
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(400, 150);

    auto* label = new QLabel("请输入解锁密码：", this);
    label->setObjectName("Label1");
    QFont big = label->font();
    big.setPointSizeF(14.25);
    label->setFont(big);
    label->setGeometry(24, 20, 352, 30);

    text_ = new QLineEdit(this);
    name(text_, "Text1", "请输入解锁密码：");
    masked(text_);
    text_->setGeometry(24, 58, 352, 28);
    label->setBuddy(text_);
    // Enter in the field is swallowed, so that no default button fires.
    onenter(text_, [] {});
    // The view never draws the logic's text back, so the click reads the field.
    unlimited(text_);

    auto* button = new QPushButton("确    定", this);
    name(button, "Command1", "确    定");
    button->setFont(big);
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setGeometry(140, 100, 120, 36);
    connect(button, &QPushButton::clicked, this, [this] { unlock(); });

    end_ = new QPushButton(QString::fromStdString(logic_.Command2.text), this);
    name(end_, "Command2", QString::fromStdString(logic_.Command2.text));
    end_->setAutoDefault(false);
    end_->setDefault(false);
    end_->setGeometry(280, 106, 96, 28);
    end_->setVisible(logic_.Command2.visible);
    connect(end_, &QPushButton::clicked, this, [this] {
        if (logic_.Command2_click()) QCoreApplication::exit(0);
    });
    text_->setFocus();
}

void spview::unlock() {
    pull(text_, logic_.Text1);
    const bool unlocked = logic_.Command1_click();
    end_->setVisible(logic_.Command2.visible);
    if (!unlocked) return;
    open_ = true;
    accept();
}

void spview::reject() {
    // Escape and the window manager's close would end up here; the lock stays.
}

void spview::keyPressEvent(QKeyEvent* e) {
    // Neither Escape nor Enter does anything on the lock.
    switch (e->key()) {
        case Qt::Key_Escape:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            e->accept();
            return;
        default:
            QDialog::keyPressEvent(e);
    }
}

void spview::closeEvent(QCloseEvent* e) {
    if (!open_) e->ignore();
}

void show_sp(QWidget* parent, context& ctx) {
    spview lock(ctx, parent);
    lock.exec();
}

}  // namespace rentora::ui
