#include "ui/stocktakeview.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

#include "ui/screens.h"
#include "ui/widgets.h"

namespace rentora::ui {

stocktakeview::stocktakeview(context& ctx, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      logic_(ctx) {
    setObjectName("stocktake");
    setWindowTitle("盘点");
    setFixedSize(900, 560);

    auto* label = new QLabel("影片编号：", this);
    label->setGeometry(20, 20, 80, 26);
    code_ = new QLineEdit(this);
    name(code_, "txtcode", "影片编号：");
    code_->setGeometry(100, 20, 200, 26);
    label->setBuddy(code_);
    bind(code_, logic_.code, this);
    connect(code_, &QLineEdit::returnPressed, this, [this] {
        logic_.code_enter();
        redraw();
    });

    const std::pair<const char*, void (stocktakedesk::*)()> buttons[] = {
        {"开始盘点", &stocktakedesk::start_click},
        {"减一", &stocktakedesk::minus_click},
        {"放弃盘点", &stocktakedesk::abandon_click},
        {"按盘点结果调整库存", &stocktakedesk::adjust_click},
    };
    int x = 320;
    for (const auto& [caption, handler] : buttons) {
        auto* b = new QPushButton(caption, this);
        name(b, caption, caption);
        b->setAutoDefault(false);
        const int w = QString(caption).size() * 16 + 24;
        b->setGeometry(x, 18, w, 30);
        x += w + 10;
        connect(b, &QPushButton::clicked, this, [this, handler = handler] {
            (logic_.*handler)();
            redraw();
        });
    }
    zero_ = new QCheckBox("未清点的影片视为 0", this);
    name(zero_, "chkzero", "未清点的影片视为 0");
    zero_->setGeometry(20, 56, 300, 24);
    connect(zero_, &QCheckBox::toggled, this, [this](bool on) { logic_.uncountedzero = on; });

    status_ = new QLabel(this);
    status_->setObjectName("status");
    status_->setGeometry(330, 56, 550, 24);

    films_ = new QTableWidget(this);
    name(films_, "films", "清点结果");
    films_->setGeometry(20, 90, 680, 450);
    films_->setColumnCount(7);
    QStringList heads;
    for (const char* h : stocktakedesk::headings) heads << h;
    films_->setHorizontalHeaderLabels(heads);
    films_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    films_->verticalHeader()->hide();
    films_->setCornerButtonEnabled(false);
    for (auto* corner : films_->findChildren<QAbstractButton*>()) name(corner, "corner", "全选");
    films_->horizontalHeader()->setStretchLastSection(true);

    auto* apart = new QLabel("未知的编号：", this);
    apart->setGeometry(710, 90, 170, 24);
    unknown_ = new QListWidget(this);
    name(unknown_, "unknown", "未知的编号：");
    unknown_->setGeometry(710, 116, 170, 424);

    logic_.load();
    redraw();
    code_->setFocus();
}

void stocktakeview::redraw() {
    if (code_->text() != qs(logic_.code.text)) code_->setText(qs(logic_.code.text));
    status_->setText(qs(logic_.status.text));
    const auto rows = logic_.rows();
    films_->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        for (int c = 0; c < static_cast<int>(rows[r].size()); ++c) {
            auto* item = new QTableWidgetItem(qs(rows[r][c]));
            if (c >= 2 && c <= 5) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            films_->setItem(r, c, item);
        }
    }
    unknown_->clear();
    for (const auto& u : logic_.unknownrows()) unknown_->addItem(qs(u));
    code_->setFocus();
}

void show_stocktake(QWidget* parent, context& ctx) {
    stocktakeview view(ctx, parent);
    view.exec();
}

}  // namespace rentora::ui
