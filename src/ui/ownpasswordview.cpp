/*
 * Lays out the password dialog at fixed positions and passes its five texts to the logic in one go
 * when 确定 is pressed. The logic's answer decides whether the dialog closes.
 */
#include "ui/ownpasswordview.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ui/screens.h"
#include "ui/widgets.h"

namespace rentora::ui {

ownpasswordview::ownpasswordview(context& ctx, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      logic_(ctx) {
    setObjectName("ownpassword");
    setWindowTitle("修改密码");
    setFixedSize(380, 290);
    // Rows step by 36: the first three stand at 20, 56 and 92, the last two, moved down by 28, at
    // 156 and 192. The hint below fills the gap, from 128 to 152.
    for (int i = 0; i < 5; ++i) {
        // A gap sets the optional unlock passwords apart from the login ones.
        const int y = 20 + i * 36 + (i >= 3 ? 28 : 0);
        auto* label = new QLabel(labels[i], this);
        label->setObjectName(QString("Label1(%1)").arg(i));
        label->setGeometry(20, y, 130, 26);
        auto* edit = new QLineEdit(this);
        name(edit, QString("Text1(%1)").arg(i), labels[i]);
        masked(edit);
        edit->setGeometry(150, y, 200, 26);
        label->setBuddy(edit);
        text_[i] = edit;
    }
    auto* hint = new QLabel("不修改解屏密码时，下面两栏留空。", this);
    hint->setObjectName("Label2");
    hint->setGeometry(20, 20 + 3 * 36, 330, 24);

    auto* ok = new QPushButton("确定", this);
    name(ok, "Command1", "确定");
    ok->setGeometry(90, 240, 90, 30);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { save(); });
    auto* cancel = new QPushButton("取消", this);
    name(cancel, "Command2", "取消");
    // Keeps 取消 from becoming the default button when it has the focus, so Enter still means 确定.
    cancel->setAutoDefault(false);
    cancel->setGeometry(200, 240, 90, 30);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    text_[0]->setFocus();
}

// The fields are read only here, all five before the logic runs. When `qd_click` returns false the
// dialog stays open with what was typed.
void ownpasswordview::save() {
    for (int i = 0; i < 5; ++i) pull(text_[i], logic_.Text1[i]);
    if (logic_.qd_click()) accept();
}

void show_ownpassword(QWidget* parent, context& ctx) {
    ownpasswordview view(ctx, parent);
    view.exec();
}

}  // namespace rentora::ui
