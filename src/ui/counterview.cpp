/*
 * Builds the counter page and ties its widgets to the logic's form, `win_.counter`, which `desk_`
 * and `win_` both work on. Typed text reaches that form through the bindings, and a click or Enter
 * calls a handler on the desk or the main window logic. The handler changes state, not widgets, so
 * `refresh()` follows it to copy the form back to the screen. Where the keyboard may have to move,
 * `sendfocus()` runs last, since text set afterwards would drop the selection it makes.
 */
#include "ui/counterview.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>

#include "ui/picklist.h"
#include "ui/slipbar.h"
#include "ui/widgets.h"

namespace rentora::ui {

namespace {

// One labelled film field; `index` is its slot in both `txtinfo_` and the form's `txtinfo`. The
// description, 7, has no row in the table because it is a multi-line widget kept in `intro_`.
struct fieldplace {
    int index;
    const char* label;
    int x, y;
};

// Left column: number, name, director, year, length; right column: language,
// genre, format, stock; the description runs below.
const fieldplace places[] = {
    {0, "影片编号：", 20, 80},   {1, "影片名称：", 20, 110},  {3, "导    演：", 20, 140},
    {4, "发行年度：", 20, 170},  {5, "时间长度：", 20, 200},  {6, "影片语言：", 250, 80},
    {8, "影片类型：", 250, 110}, {9, "影片格式：", 250, 140}, {12, "影片总数：", 250, 170},
};

}  // namespace

counterview::counterview(mainwindesk& win, QWidget* parent)
    : QWidget(parent), win_(win), desk_(win.ctx(), win.counter, win.link()) {
    tabs_ = new QTabBar(this);
    tabs_->setObjectName("TabStrip1");
    tabs_->setAccessibleName("柜台业务");
    for (const char* caption : mainwindesk::tabs) tabs_->addTab(QIcon(":/tab.svg"), caption);
    tabs_->setGeometry(8, 4, 360, 26);
    // Connected only after the tabs are added: the first tab added becomes current and emits
    // `currentChanged`, which would run `refresh()` while the field pointers are still null.
    connect(tabs_, &QTabBar::currentChanged, this, [this](int i) {
        win_.tabclick(i + 1);
        refresh();
        sendfocus();
    });

    auto* frame = new QWidget(this);
    frame->setObjectName("xsgp");
    frame->setGeometry(8, 32, 720, 380);
    // Without tracking, moves arrive only while a button is held. The frame does not handle them
    // itself, so they pass up to this view's `mouseMoveEvent`.
    frame->setMouseTracking(true);
    setMouseTracking(true);

    const char* selects[2] = {"输入影片名称：", "输入客户姓名："};
    for (int i = 0; i < 2; ++i) {
        auto* label = new QLabel(selects[i], frame);
        label->setObjectName(QString("Labinfo(%1)").arg(i));
        label->setGeometry(12 + i * 300, 12, 100, 24);
        auto* edit = new QLineEdit(frame);
        name(edit, QString("txtselect(%1)").arg(i), selects[i]);
        edit->setGeometry(112 + i * 300, 12, 140, 24);
        label->setBuddy(edit);
        txtselect_[i] = edit;
        // Comes after `name()`, because the pick list takes its own object name and description
        // from the field when it is built. The column is asked for at each edit, long after the
        // loop, so `i` is captured by value.
        attachpicks(edit, win.ctx().db, [i] { return std::string(i == 0 ? "影片名称" : "客户姓名"); });
    }
    // A scanner ends each code with Enter. The signal comes only when the pick
    // list has not taken the key for an entry chosen in it.
    connect(txtselect_[0], &QLineEdit::returnPressed, this, [this] {
        desk_.txtselect0_enter();
        refresh();
        sendfocus();
    });
    connect(txtselect_[1], &QLineEdit::returnPressed, this, [this] {
        if (desk_.txtselect1_enter()) win_.run(command::pd);
        refresh();
        sendfocus();
    });
    auto* search = clicklabel::picture(":/search.svg", QSize(24, 24), "查询", frame);
    search->setObjectName("search(0)");
    search->move(258, 12);
    connect(search, &clicklabel::clicked, this, [this] {
        desk_.search_click();
        refresh();
    });

    pd_ = new clicklabel("判断是否为会员", frame);
    pd_->setObjectName("pd");
    QFont f = pd_->font();
    f.setUnderline(true);
    pd_->setFont(f);
    pd_->setGeometry(560, 12, 110, 24);
    connect(pd_, &clicklabel::hovered, this, [this] {
        win_.pd_hover();
        refresh();
    });
    connect(pd_, &clicklabel::clicked, this, [this] {
        win_.run(command::pd);
        refresh();
    });

    for (const auto& p : places) {
        auto* label = new QLabel(p.label, frame);
        // Labinfo(0) and Labinfo(1) label the two search fields, so film labels start two higher:
        // field 0 gets Labinfo(2), field 12 gets Labinfo(14).
        label->setObjectName(QString("Labinfo(%1)").arg(p.index + 2));
        // The table holds positions in this view, and the frame sits at (8, 32), so that offset is
        // taken off: (20, 80) puts the label at (12, 48) in the frame and its field at (92, 48).
        label->setGeometry(p.x - 8, p.y - 32, 80, 24);
        auto* edit = new QLineEdit(frame);
        name(edit, QString("txtinfo(%1)").arg(p.index), p.label);
        edit->setGeometry(p.x + 72, p.y - 32, 140, 24);
        label->setBuddy(edit);
        txtinfo_[p.index] = edit;
    }
    auto* introlabel = new QLabel("影片介绍：", frame);
    introlabel->setObjectName("Labinfo(9)");
    introlabel->setGeometry(12, 200, 80, 24);
    intro_ = new QPlainTextEdit(frame);
    name(intro_, "txtinfo(7)", "影片介绍：");
    intro_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    intro_->setGeometry(92, 200, 370, 110);
    introlabel->setBuddy(intro_);

    // Labinfo(14) labels the stock field; 4 is the member the film fields leave free.
    auto* actorlabel = new QLabel("演    员：", frame);
    actorlabel->setObjectName("Labinfo(4)");
    actorlabel->setGeometry(480, 48, 70, 24);
    lstinfo_ = new QListWidget(frame);
    name(lstinfo_, "lstinfo", "演    员：");
    lstinfo_->setGeometry(550, 48, 150, 150);
    actorlabel->setBuddy(lstinfo_);

    label2_ = new QLabel("借盘时期：", frame);
    label2_->setObjectName("Label2");
    label2_->setGeometry(480, 210, 70, 24);
    text1_ = new QLineEdit(frame);
    name(text1_, "Text1", "借盘时期：");
    text1_->setGeometry(550, 210, 150, 24);
    label2_->setBuddy(text1_);

    auto* image = backdrop(":/button.svg", QSize(130, 36), frame);
    image->setObjectName("Image1");
    image->move(560, 300);
    label1_ = new clicklabel(QString(), image);
    label1_->setObjectName("Label1");
    // Relative to the picture, its parent: (28, 6) here is (588, 306) in the frame. The caption
    // stays empty until `refresh()` sets it.
    label1_->setGeometry(28, 6, 96, 24);
    slips_ = new slipbar(win.ctx(), frame);
    slips_->box()->setGeometry(480, 250, 100, 24);
    slips_->reprint()->setGeometry(590, 250, 100, 26);
    connect(label1_, &clicklabel::clicked, this, [this] {
        desk_.label1_click();
        refresh();
        // `lastdone()` is read after `label1_click()`, so the slip bar gets the state this click
        // left.
        slips_->done(desk_.lastdone());
        sendfocus();
    });
    undo_ = new clicklabel("撤销上一笔", frame);
    undo_->setObjectName("undolast");
    undo_->setAccessibleName("撤销上一笔");
    undo_->setGeometry(578, 344, 100, 24);
    connect(undo_, &clicklabel::clicked, this, [this] {
        desk_.undo_click();
        refresh();
        sendfocus();
    });
    // The first fill runs before the fields are bound, so it is not handed to the logic as typing.
    refresh();
    bindall();
}

void counterview::bindall() {
    auto& form = win_.counter;
    for (int i = 0; i < 2; ++i) bind(txtselect_[i], form.txtselect[i], this);
    // An index in `filmfields` other than 7 needs a row in `places`; without one its `txtinfo_`
    // slot is still null here.
    for (int i : counterform::filmfields) {
        if (i == 7)
            bind(intro_, form.txtinfo[7], this);
        else
            bind(txtinfo_[i], form.txtinfo[i], this);
    }
    bind(text1_, form.Text1, this);
}

void counterview::refresh() {
    const auto& form = win_.counter;
    for (int i = 0; i < 2; ++i) push(txtselect_[i], form.txtselect[i]);
    for (int i : counterform::filmfields) {
        if (i == 7)
            push(intro_, form.txtinfo[7]);
        else
            push(txtinfo_[i], form.txtinfo[i]);
    }
    push(lstinfo_, form.lstinfo);
    push(label2_, form.Label2);
    push(text1_, form.Text1);
    label1_->setText(qs(form.Label1.text));
    // Set again each time because the caption follows the form, and the spoken name must match it.
    label1_->setAccessibleName(qs(form.Label1.text));
    QPalette p = pd_->palette();
    p.setColor(QPalette::WindowText, tocolour(form.pdcolour));
    pd_->setPalette(p);
    // The logic counts tabs from 1 and the strip from 0, so tab 2 is index 1. Signals are blocked
    // because `currentChanged` would call `tabclick()` as if the person had chosen the tab.
    if (tabs_->currentIndex() != win_.tab() - 1) {
        const QSignalBlocker block(tabs_);
        tabs_->setCurrentIndex(win_.tab() - 1);
    }
}

void counterview::sendfocus() {
    auto& to = win_.counter.focus;
    if (!to || *to < 0 || *to >= static_cast<int>(txtselect_.size())) return;
    // `to` refers to the form's own optional, so the field is looked up before `reset()` empties
    // it. Clearing it makes a request count once: a later handler that names no field leaves the
    // keyboard where it is.
    QLineEdit* field = txtselect_[static_cast<std::size_t>(*to)];
    to.reset();
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();  // the next scan replaces the text instead of adding to it
}

void counterview::mouseMoveEvent(QMouseEvent* e) {
    // The pointer left `pd` for its surrounding frame.
    win_.xsgp_hover();
    // Runs on each move that reaches the view, yet keeps half-typed text, because the bindings
    // have already put that text in the form.
    refresh();
    QWidget::mouseMoveEvent(e);
}

}  // namespace rentora::ui
