#include "ui/cdmview.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>

#include "printing/draw.h"
#include "ui/busy.h"
#include "ui/cdmactors.h"
#include "ui/cdmgrid.h"
#include "ui/picklist.h"
#include "ui/screens.h"
#include "ui/widgets.h"

namespace rentora::ui {

namespace {

constexpr int panel_x = 12, panel_y = 40, panel_w = 756, panel_h = 380;

struct place {
    const char* control;  // the field
    const char* label;    // the label beside it
    int labelindex;       // its member of Labinfo
    int x, y;
};

// The panel's three columns: number, name, director and the actors on the
// left; the numbers and the language in the middle; genre, format and the
// tall description on the right.
const place places[] = {
    {"txtinfo(0)", "影片编号：", 2, 12, 14},    {"txtinfo(1)", "影片名称：", 3, 12, 48},
    {"txtinfo(2)", "导    演：", 5, 12, 82},    {"Combo1", "演    员：", 4, 12, 116},
    {"txtinfo(3)", "发行年度：", 6, 250, 14},   {"txtinfo(4)", "时间长度：", 7, 250, 48},
    {"Combo4", "影片语言：", 8, 250, 82},       {"txtinfo(5)", "出租价格：", 0, 250, 116},
    {"txtinfo(6)", "购买价格：", 13, 250, 150}, {"txtinfo(7)", "影片总数：", 14, 250, 184},
    {"Combo2", "影片类型：", 10, 520, 14},      {"Combo3", "影片格式：", 11, 520, 48},
    {"txtinfo(8)", "影片介绍：", 9, 520, 82},
};

void fill(QWidget* w, std::uint32_t colour) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, tocolour(colour));
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

}  // namespace

cdmview::cdmview(context& ctx, QWidget* parent, printerasker askprinter)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      logic_(ctx),
      askprinter_(askprinter ? std::move(askprinter) : [](QPrinter& printer) {
          QPrintDialog dialog(&printer);
          return dialog.exec() == QDialog::Accepted;
      }) {
    setObjectName("cdm");
    setFixedSize(780, 490);
    fill(this, colour::tooltip);

    tabs_ = new QTabBar(this);
    name(tabs_, "TabStrip1", "光盘管理");
    for (const char* caption : cdm_tabs) tabs_->addTab(caption);
    tabs_->setGeometry(12, 8, 420, 28);
    connect(tabs_, &QTabBar::currentChanged, this, [this](int i) { handle([&] { logic_.tabclick(i + 1); }); });

    // The grid lies behind the panel and takes its place when a search hides it.
    grid_ = new QTableView(this);
    grid_->setObjectName("MSHFlexGrid1");
    grid_->setAccessibleName("查询结果");
    grid_->setGeometry(panel_x, panel_y, panel_w, panel_h);
    model_ = new cdmgrid(logic_.form.grid, grid_);
    grid_->setModel(model_);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab passes the grid as one control; the arrow keys move among its cells.
    grid_->setTabKeyNavigation(false);
    grid_->setSelectionMode(QAbstractItemView::ContiguousSelection);
    grid_->verticalHeader()->hide();
    grid_->verticalHeader()->setDefaultSectionSize(22);
    // Any click on the grid opens its menu, also one below the last row.
    grid_->viewport()->installEventFilter(this);
    // A click on the header opens the menu as well, with no film chosen.
    connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int col) { handle([&] { logic_.grid_click(0, col, 0); }); });
    build_gridprogress();

    build_panel();
    build_search();
    attachpicks(txtselect_, ctx.db, [this] { return comsel_->currentText().toStdString(); });
    build_buttons();
    build_menus();
    byname_["TabStrip1"] = tabs_;
    byname_["MSHFlexGrid1"] = grid_;

    logic_.load();
    refresh();
    bindall();
}

cdmview::~cdmview() {
    // The widgets outlive the logic while the dialog tears them down; what they
    // signal then must not reach it.
    for (QObject* child : findChildren<QObject*>()) child->disconnect(this);
    grid_->viewport()->removeEventFilter(this);
    grid_->setModel(nullptr);
}

void cdmview::build_panel() {
    frame1_ = new QWidget(this);
    frame1_->setObjectName("Frame1");
    frame1_->setGeometry(panel_x, panel_y, panel_w, panel_h);
    fill(frame1_, colour::inactiveborder);
    for (const auto& p : places) {
        auto* label = new QLabel(p.label, frame1_);
        label->setObjectName(QString("Labinfo(%1)").arg(p.labelindex));
        label->setGeometry(p.x, p.y, 76, 26);
        const QString control = p.control;
        QWidget* field = nullptr;
        if (control == "Combo1") {
            combo1_ = new cdmactors(frame1_);
            combo1_->setGeometry(p.x + 76, p.y, 140, 250);
            name(combo1_, control, p.label);
            combo1_->edit()->setAccessibleName(p.label);
            combo1_->list()->setAccessibleName(p.label);
            onenter(
                combo1_->edit(), [this] { handle([&] { logic_.combo1_keydown(13); }); }, false);
            connect(combo1_, &cdmactors::chosen, this,
                    [this](int index) { handle([&] { logic_.combo1_click(index); }); });
            field = combo1_;
            // lstinfo lies in the same place and shows in query and delete modes.
            lstinfo_ = new QListWidget(frame1_);
            name(lstinfo_, "lstinfo", p.label);
            lstinfo_->setGeometry(p.x + 76, p.y, 140, 250);
            byname_["lstinfo"] = lstinfo_;
        } else if (control.startsWith("Combo")) {
            auto* combo = new QComboBox(frame1_);
            combo->setEditable(true);
            combo->setInsertPolicy(QComboBox::NoInsert);
            combo->setGeometry(p.x + 76, p.y, 140, 26);
            name(combo, control, p.label);
            combos_[control.back().digitValue() - 2] = combo;
            field = combo;
        } else if (control == "txtinfo(8)") {
            txtinfo8_ = new QPlainTextEdit(frame1_);
            txtinfo8_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            txtinfo8_->setGeometry(p.x + 76, p.y, 140, 284);
            txtinfo8_->setTabChangesFocus(true);
            name(txtinfo8_, control, p.label);
            filterkeys(txtinfo8_, [this](char32_t k) { return logic_.txtinfo_keypress(8, k); });
            field = txtinfo8_;
        } else {
            const int i = control.at(8).digitValue();
            auto* edit = new QLineEdit(frame1_);
            edit->setGeometry(p.x + 76, p.y, 140, 26);
            name(edit, control, p.label);
            filterkeys(edit, [this, i](char32_t k) { return logic_.txtinfo_keypress(i, k); });
            txtinfo_[i] = edit;
            field = edit;
            if (i == 3 || i == 4) {
                auto* unit = new QLabel(i == 3 ? "年" : "分钟", frame1_);
                unit->setObjectName(i == 3 ? "Label1" : "Label2");
                unit->setGeometry(p.x + 220, p.y, 36, 26);
            }
        }
        label->setBuddy(field);
        byname_[p.control] = field;
    }
}

void cdmview::build_search() {
    auto* caption = new QLabel("查询影片信息：", this);
    caption->setObjectName("Labinfo(1)");
    caption->setGeometry(12, 440, 100, 26);
    txtselect_ = new QLineEdit(this);
    name(txtselect_, "txtselect(0)", "查询影片信息：");
    txtselect_->setGeometry(112, 440, 150, 26);
    caption->setBuddy(txtselect_);
    comsel_ = new QComboBox(this);
    comsel_->setEditable(true);
    comsel_->setInsertPolicy(QComboBox::NoInsert);
    name(comsel_, "comsel(0)", "查询字段");
    comsel_->setGeometry(270, 440, 130, 26);
    auto* search = clicklabel::picture(":/search.svg", QSize(26, 26), "查询", this);
    search->setObjectName("search(0)");
    search->move(408, 440);
    auto run = [this] {
        const busy cursor;
        handle([&] { logic_.search_click(); });
    };
    connect(search, &clicklabel::clicked, this, run);
    onenter(txtselect_, run);
    onenter(comsel_, run);
    searchrow_ = {caption, txtselect_, comsel_, search};
    // Between the search row and the two buttons, outside the designed focus order.
    auto* labels = new QPushButton("打印条码", this);
    name(labels, "dytm", "打印条码");
    labels->setGeometry(440, 440, 74, 26);
    labels->setFocusPolicy(Qt::NoFocus);
    connect(labels, &QPushButton::clicked, this, [this] { printlabels(); });
    byname_["txtselect(0)"] = txtselect_;
    byname_["comsel(0)"] = comsel_;
}

void cdmview::build_buttons() {
    const char* captions[2] = {"       确定", "       取消"};
    const char* names[2] = {"qd", "qx"};
    for (int i = 0; i < 2; ++i) {
        const QPoint at(520 + i * 128, 436);
        // Two faces lie behind each button; they answer no click.
        for (const char* face : {"Image2(%1)", "Image1(%1)"}) {
            auto* picture = backdrop(":/button.svg", QSize(118, 34), this);
            picture->setObjectName(QString(face).arg(i));
            picture->move(at);
        }
        auto* button = new clicklabel(captions[i], this);
        name(button, names[i], captions[i]);
        button->setGeometry(at.x() + 8, at.y() + 5, 100, 24);
        byname_[names[i]] = button;
        if (i == 0) {
            connect(button, &clicklabel::clicked, this, [this] {
                const busy cursor;
                handle([&] { logic_.qd_click(); });
            });
        } else
            connect(button, &clicklabel::clicked, this, [this] { reject(); });
    }
}

void cdmview::build_menus() {
    listmenu_ = new QMenu(this);
    listmenu_->setObjectName("list");
    QAction* dele = listmenu_->addAction("删除指定的演员");
    dele->setObjectName("dele");
    connect(dele, &QAction::triggered, this, [this] { handle([&] { logic_.dele_click(); }); });

    gridmenu_ = new QMenu(this);
    gridmenu_->setObjectName("modimsf");
    QAction* modicd = gridmenu_->addAction("修改光盘");
    modicd->setObjectName("modicd");
    connect(modicd, &QAction::triggered, this, [this] { handle([&] { logic_.modicd_click(); }); });
    QAction* delecd = gridmenu_->addAction("册除光盘");
    delecd->setObjectName("delecd");
    connect(delecd, &QAction::triggered, this, [this] {
        const busy cursor;
        handle([&] { logic_.delecd_click(); });
    });
}

// Below the grid while a large result is still being found: how far the
// search has come, and a button that ends it with the rows found so far.
void cdmview::build_gridprogress() {
    gridprogress_ = new QProgressBar(this);
    name(gridprogress_, "gridprogress", "查询进度");
    gridprogress_->setRange(0, 1000);
    gridprogress_->setTextVisible(false);
    gridprogress_->setGeometry(panel_x, panel_y + panel_h + 2, panel_w - 96, 16);
    gridstop_ = new QPushButton("停止查询", this);
    name(gridstop_, "gridstop", "停止查询");
    gridstop_->setGeometry(panel_x + panel_w - 90, panel_y + panel_h, 90, 20);
    gridstop_->setFocusPolicy(Qt::NoFocus);  // outside the designed focus order
    gridprogress_->hide();
    gridstop_->hide();
    connect(gridstop_, &QPushButton::clicked, model_, &cdmgrid::stop);
    connect(model_, &cdmgrid::progress, this, [this](int permille, bool done) {
        gridprogress_->setValue(permille);
        const bool shown = !done && grid_->isVisible();
        gridprogress_->setVisible(shown);
        gridstop_->setVisible(shown);
    });
}

// "打印条码": the logic says which films; the printer is asked only then.
void cdmview::printlabels() {
    const auto sheet = logic_.labels_click();
    refresh();
    if (!sheet) return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName("条码标签");
    if (!askprinter_(printer)) return;
    const busy cursor;
    if (!printing::drawlabels(printer, *sheet)) logic_.labelsfailed();
}

void cdmview::gridclicked() {
    const QModelIndex at = grid_->currentIndex();
    // Row 0 of the logic's grid is the header row; the model holds film rows only.
    const int row = at.isValid() ? at.row() + 1 : 0;
    const int col = at.isValid() ? at.column() : 0;
    handle([&] { logic_.grid_click(row, col, row); });
}

bool cdmview::eventFilter(QObject* watched, QEvent* e) {
    // The press has made the clicked cell current by now; a click on no cell
    // leaves the current one as it was.
    if (watched == grid_->viewport() && e->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
        gridclicked();
    }
    return QDialog::eventFilter(watched, e);
}

void cdmview::paintEvent(QPaintEvent* e) {
    QDialog::paintEvent(e);
    // Shape1: the orange frame along the window's edge.
    QPainter p(this);
    p.setPen(QPen(tocolour(0x000080FF), 5));
    p.drawRect(rect().adjusted(2, 2, -3, -3));
}

void cdmview::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    for (const auto& n : logic_.focusorder()) {
        QWidget* w = byname_.count(n) ? byname_[n] : nullptr;
        if (w != nullptr && w->isVisibleTo(this)) {
            w->setFocus(Qt::OtherFocusReason);
            break;
        }
    }
}

void cdmview::keyPressEvent(QKeyEvent* e) {
    // The screen is left through 取消 only.
    if (e->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(e);
}

void cdmview::closeEvent(QCloseEvent* e) { e->ignore(); }

void show_cdm(QWidget* parent, context& ctx) {
    cdmview view(ctx, parent);
    view.exec();
}

}  // namespace rentora::ui
