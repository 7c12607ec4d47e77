#include "ui/mangerview.h"

#include <QLineEdit>

#include "admins/pwmask.h"
#include "ui/lockedcombo.h"
#include "ui/screens.h"
#include "ui/widgets.h"

namespace rentora::ui {

namespace {

// Label1(i) and the field it names; Label1(2) names Combo1.
constexpr const char* labels[4] = {"管理员姓名：", "管理员密码：", "管理员级别：", "解屏密码："};

}  // namespace

mangerview::mangerview(context& ctx, QWidget* parent)
    : recorddialog(ctx, parent, "manger", "操作员管理", {QSize(420, 290), 36, 100, 212, 232}), logic_(ctx_) {
    for (int i = 0; i < 4; ++i) {
        if (i == 2) {
            combo1_ = addfield<lockedcombo>(i, labels[i], "Combo1");
            continue;
        }
        auto* edit = addfield<QLineEdit>(i, labels[i], QString("Text1(%1)").arg(i));
        if (i != 0) {
            masked(edit);
            // A character typed into the mask of a stored password replaces it whole.
            filterkeys(edit, [edit](char32_t key) {
                if (key >= 0x20 && key != 0x7f && holdsmask(ss(edit->text()))) edit->clear();
                return true;
            });
        }
        text1_[i] = edit;
    }
    addbuttons(qs(logic_.qd.text), qs(logic_.Label2.text));

    refresh();
    bindall();
}

void mangerview::bindall() {
    bindsearch(logic_.txtselect[0], logic_.comsel[0]);
    for (int i : {0, 1, 3}) bind(text1_[i], logic_.Text1[i], this);
    bind(combo1_, logic_.Combo1, this);
}

void mangerview::refresh() {
    pushsearch(logic_.txtselect[0], logic_.comsel[0]);
    for (int i : {0, 1, 3}) push(text1_[i], logic_.Text1[i]);
    push(combo1_, logic_.Combo1);
    combo1_->setlocked(logic_.Combo1.locked);
    pushqd(logic_.qd);
}

// Nothing is saved and nothing is asked: the fields go with the screen.
void mangerview::back() {
    leaving_ = true;
    accept();
}

// Blocks until the screen is left; the view and its unsaved fields are destroyed on return.
void show_manger(QWidget* parent, context& ctx) {
    mangerview view(ctx, parent);
    view.exec();
}

}  // namespace rentora::ui
