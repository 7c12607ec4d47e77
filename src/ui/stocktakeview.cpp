/*
 * Runs the stock count dialog over a desk object that holds the counting state. A button press, or
 * Enter in the code field, calls one handler of the logic and then redraw, which copies the field,
 * the status and the unknown codes to the widgets and tells the table model what changed. The
 * model keeps no rows and reads the logic whenever the view asks, so a change of rows shows up
 * properly only once redraw has announced it. Ticking the check box only sets a flag in the logic.
 */
#include "ui/stocktakeview.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>

#include "ui/screens.h"
#include "ui/widgets.h"

namespace rentora::ui {

// The film list drawn from the logic's rows as they are shown, so that a
// catalogue of many films is not copied cell by cell at each scan.
class stocktakemodel : public QAbstractTableModel {
public:
    stocktakemodel(const stocktakedesk& logic, QObject* parent) : QAbstractTableModel(parent), logic_(logic) {}
    int rowCount(const QModelIndex& parent = {}) const override {
        // The table is flat: a valid parent would be a cell, and cells have no children.
        return parent.isValid() ? 0 : static_cast<int>(logic_.count().films.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 7; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::TextAlignmentRole && index.column() >= 2 && index.column() <= 5)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        if (role != Qt::DisplayRole) return {};
        return qs(logic_.row(static_cast<std::size_t>(index.row())).at(static_cast<std::size_t>(index.column())));
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= 7) return {};
        return QString(stocktakedesk::headings[section]);
    }
    // No insert or remove signals are sent, so a full reset is what makes the view ask for the row
    // count again.
    void relist() {
        beginResetModel();
        endResetModel();
    }
    void changed(int row) { emit dataChanged(index(row, 0), index(row, 6)); }

private:
    const stocktakedesk& logic_;
};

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
        // In a dialog, push buttons are auto-default and Enter in a line field would click one;
        // the scanner's Enter must reach code_enter alone.
        b->setAutoDefault(false);
        // 16 pixels a character plus 24: "开始盘点" is 4 * 16 + 24 = 88 wide, so the next button
        // starts at 320 + 88 + 10 = 418.
        const int w = QString(caption).size() * 16 + 24;
        b->setGeometry(x, 18, w, 30);
        x += w + 10;
        // The handler is copied into the lambda because the table of buttons is gone by the time
        // of a click.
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

    model_ = new stocktakemodel(logic_, this);
    films_ = new QTableView(this);
    name(films_, "films", "清点结果");
    films_->setGeometry(20, 90, 680, 450);
    films_->setModel(model_);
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
    // Setting the text moves the cursor, so an unchanged field is left alone.
    if (code_->text() != qs(logic_.code.text)) code_->setText(qs(logic_.code.text));
    status_->setText(qs(logic_.status.text));
    // A reset covers every row, so the single row matters only without one; a negative row means
    // that no row changed.
    if (logic_.relisted()) {
        model_->relist();
    } else if (logic_.changedrow() >= 0) {
        model_->changed(logic_.changedrow());
        films_->scrollTo(model_->index(logic_.changedrow(), 0));
    }
    unknown_->clear();
    for (const auto& u : logic_.unknownrows()) unknown_->addItem(qs(u));
    // Clicking a button takes the focus away; it returns here so that the next scan lands in the
    // code field.
    code_->setFocus();
}

void show_stocktake(QWidget* parent, context& ctx) {
    stocktakeview view(ctx, parent);
    view.exec();
}

}  // namespace rentora::ui
