/*
 * Connects the five fields of the member screen to the form its logic holds. Typing flows through
 * the key filter and the bindings into the form, and refresh pushes the form back onto the
 * widgets. The base dialog supplies the search box and buttons.
 */
#include "ui/userview.h"

#include <QLineEdit>

#include "ui/screens.h"
#include "ui/widgets.h"

namespace rentora::ui {

namespace {

constexpr const char* labels[5] = {"客户号：", "客户姓名：", "客户电话：", "客户OICQ：", "客户Email："};

}  // namespace

userview::userview(context& ctx, QWidget* parent)
    : recorddialog(ctx, parent, "user", "客户管理", {QSize(420, 320), 34, 90, 240, 256}), logic_(ctx_) {
    for (int i = 0; i < 5; ++i) {
        auto* edit = addfield<QLineEdit>(i, labels[i], QString("Text1(%1)").arg(i));
        // The logic answers every typed character: it refuses non-digits in
        // the number, telephone and OICQ fields with a message.
        filterkeys(edit, [this, i](char32_t key) { return logic_.text1_keypress(i, key); });
        text1_[i] = edit;
    }
    addbuttons(qs(logic_.form().qd.text), qs(logic_.form().Label2.text));

    // Binding comes last, so that the first fill from the loaded form does not echo back into it.
    logic_.load();
    refresh();
    bindall();
}

void userview::bindall() {
    auto& f = logic_.form();
    bindsearch(f.txtselect, f.comsel);
    for (int i = 0; i < 5; ++i) bind(text1_[i], f.Text1[i], this);
}

void userview::refresh() {
    const auto& f = logic_.form();
    pushsearch(f.txtselect, f.comsel);
    for (int i = 0; i < 5; ++i) push(text1_[i], f.Text1[i]);
    pushqd(f.qd);
}

void userview::back() {
    logic_.label2_click();
    // The logic decides: the dialog stays open unless the click closed the desk, the same state
    // mayclose reports.
    if (logic_.closed()) accept();
}

void show_user(QWidget* parent, context& ctx) {
    userview view(ctx, parent);
    view.exec();
}

}  // namespace rentora::ui
