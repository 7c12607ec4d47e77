/*
 * Shows the statistics screen: options on top, a note, an optional bar chart, the grid and the
 * buttons. The logic object owns the report; the grid's model keeps no rows and reads them from it
 * on each request, so a change to the sheet has to be announced to the model. A query passes the
 * choices to the logic, lets it compute, then refreshes note, chart and grid. Printing and saving
 * work from the same sheet, and run a query first if none is shown yet.
 */
#include "ui/reportsview.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "ui/barchart.h"
#include "ui/reportprint.h"
#include "ui/screens.h"
#include "ui/widgets.h"

namespace rentora::ui {

// --- the grid's model --------------------------------------------------------

reportmodel::reportmodel(reportsdesk& desk, QObject* parent) : QAbstractTableModel(parent), desk_(desk) {}

// To be called after the desk has a new sheet: the views then forget their old rows, columns and
// headings and ask again.
void reportmodel::reset() {
    beginResetModel();
    endResetModel();
}

int reportmodel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !desk_.shown()) return 0;
    const auto& s = desk_.sheet();
    // A total, if there is one, counts as one more row after the data: 500 rows and a total make
    // 501.
    return static_cast<int>(s.rows.size() + (s.total.empty() ? 0 : 1));
}

int reportmodel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid() || !desk_.shown()) return 0;
    return static_cast<int>(desk_.sheet().headings.size());
}

QVariant reportmodel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const auto& s = desk_.sheet();
    const auto row = static_cast<std::size_t>(index.row());
    const auto col = static_cast<std::size_t>(index.column());
    // The row just past the data is the total. It has no entry in `s.rows`, so the cases below
    // must test `total` before they index there.
    const bool total = row >= s.rows.size();
    const std::vector<std::string>& cells = total ? s.total : s.rows[row].cells;
    switch (role) {
        case Qt::DisplayRole:
            return col < cells.size() ? qs(cells[col]) : QString();
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::AlignVCenter |
                                       (col < s.numeric.size() && s.numeric[col] ? Qt::AlignRight : Qt::AlignLeft));
        case Qt::BackgroundRole:
            if (!total && s.rows[row].marked) return QColor(255, 220, 220);
            return {};
        case Qt::ForegroundRole:
            if (!total && s.rows[row].marked) return QColor(160, 0, 0);
            return {};
        case Qt::FontRole:
            if (total) {
                QFont bold;
                bold.setBold(true);
                return bold;
            }
            return {};
        default:
            return {};
    }
}

QVariant reportmodel::headerData(int section, Qt::Orientation o, int role) const {
    if (role != Qt::DisplayRole || !desk_.shown()) return {};
    if (o == Qt::Vertical) return section + 1;
    const auto& h = desk_.sheet().headings;
    return section < static_cast<int>(h.size()) ? qs(h[static_cast<std::size_t>(section)]) : QVariant();
}

// The view asks this as it nears the end of its rows, which is what loads a long report piece by
// piece.
bool reportmodel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && desk_.shown() && desk_.sheet().more;
}

// Fetches up to 500 more rows. Qt must be told of an insert before it takes place, yet the count
// is known only within the fetch, hence the callback. The new rows go in ahead of the total: with
// 500 loaded and 500 more, rows 500 to 999 are inserted and the total moves from 500 to 1000.
void reportmodel::fetchMore(const QModelIndex& parent) {
    if (parent.isValid()) return;
    const int at = static_cast<int>(desk_.sheet().rows.size());
    bool begun = false;
    desk_.fetchmore(500, [&](std::size_t n) {
        // With nothing to add, the insert would end before its start, which Qt does not accept.
        if (n == 0) return;
        beginInsertRows({}, at, at + static_cast<int>(n) - 1);
        begun = true;
    });
    // Begin and end must come in pairs, so the end is skipped when no insert was begun.
    if (begun) endInsertRows();
}

// --- the screen --------------------------------------------------------------

namespace {

QPushButton* button(const QString& control, const QString& caption, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    name(b, control, caption);
    // In a dialog, push buttons otherwise compete to be the one that Enter presses, and Enter in a
    // text field would set one off besides the field's own query.
    b->setAutoDefault(false);
    return b;
}

QString defaultfile(const QString& title, const QString& filter, const QString& proposed) {
    // The logic asks before a file is replaced, after the suffix is added.
    return QFileDialog::getSaveFileName(nullptr, title, proposed, filter, nullptr, QFileDialog::DontConfirmOverwrite);
}

// Returns false when the dialog is cancelled; otherwise the chosen settings are in `printer`.
bool defaultprinter(QPrinter& printer) {
    QPrintDialog dialog(&printer);
    return dialog.exec() == QDialog::Accepted;
}

// A wait cursor while a long report is written out, taken back on every way out.
struct waiting {
    waiting() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~waiting() { QApplication::restoreOverrideCursor(); }
    // A copy would restore the cursor a second time and so undo an override that is not its own.
    waiting(const waiting&) = delete;
    waiting& operator=(const waiting&) = delete;
};

// "a.PDF" stays as it is, "a" becomes "a.pdf" and "a.txt" becomes "a.txt.pdf".
QString withsuffix(QString file, const QString& suffix) {
    if (!file.endsWith(suffix, Qt::CaseInsensitive)) file += suffix;
    return file;
}

}  // namespace

// The two askers let a caller replace the file and printer dialogs; an empty one falls back on the
// default.
reportsview::reportsview(context& ctx, QWidget* parent, fileasker askfile, printerasker askprinter)
    : QDialog(parent),
      logic_(ctx),
      undo_(ctx),
      askfile_(askfile ? std::move(askfile) : defaultfile),
      askprinter_(askprinter ? std::move(askprinter) : defaultprinter) {
    setObjectName("reports");
    setWindowTitle("统计报表");
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(820, 600);

    auto* options = new QGridLayout;
    // Takes two grid columns, the label at `col` and its widget at `col + 1`, so neighbours in a
    // row are placed two apart.
    const auto field = [&](int row, int col, const QString& label, QWidget* w, const QString& control) {
        auto* l = new QLabel(label, this);
        l->setBuddy(w);
        name(w, control, label);
        options->addWidget(l, row, col);
        options->addWidget(w, row, col + 1);
    };
    combo1_ = new QComboBox(this);
    for (const auto& item : logic_.report.items) combo1_->addItem(qs(item));
    field(0, 0, "报表：", combo1_, "Combo1");
    combo2_ = new QComboBox(this);
    for (const auto& item : logic_.range.items) combo2_->addItem(qs(item));
    // Done before the signal is connected below, so setting the first period does not count as a
    // click on it.
    combo2_->setCurrentIndex(logic_.range.selected);
    field(0, 2, "期间：", combo2_, "Combo2");
    // The two dates beside the period, the two counts below the report.
    const struct {
        int row, col;
        const char* label;
    } fields[4] = {{0, 4, "从："}, {0, 6, "到："}, {1, 0, "超过天数："}, {1, 2, "总数不超过："}};
    for (int i = 0; i < 4; ++i) {
        text1_[i] = new QLineEdit(this);
        field(fields[i].row, fields[i].col, fields[i].label, text1_[i], QString("Text1(%1)").arg(i));
    }
    for (int i : {2, 3}) filterkeys(text1_[i], [](char32_t k) { return isdigitkey(k) || k == U'\b'; });
    auto* query = button("Command1", "查询", this);
    options->addWidget(query, 1, 7);

    note_ = new QLabel(this);
    note_->setObjectName("Label1");
    note_->setWordWrap(true);
    model_ = new reportmodel(logic_, this);
    grid_ = new QTableView(this);
    name(grid_, "Grid1", "报表内容");
    grid_->setModel(model_);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grid_->verticalHeader()->setDefaultSectionSize(22);
    grid_->setCornerButtonEnabled(false);
    // The grid's corner button is made by Qt and has no accessor, so it is looked up among the
    // children to be given a name.
    for (auto* corner : grid_->findChildren<QAbstractButton*>()) name(corner, "corner", "全选");
    chart_ = new barchart(this);
    chart_->setVisible(false);

    auto* buttons = new QHBoxLayout;
    auto* printbutton = button("Command2", "打印", this);
    auto* pdf = button("Command3", "保存为PDF", this);
    auto* csv = button("Command4", "保存为CSV", this);
    auto* close = button("Command5", "关闭", this);
    auto* undo = button("Command6", "撤销所选交易", this);
    buttons->addWidget(undo);
    buttons->addStretch(1);
    for (auto* b : {printbutton, pdf, csv, close}) buttons->addWidget(b);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(options);
    layout->addWidget(note_);
    layout->addWidget(chart_, 2);
    layout->addWidget(grid_, 3);
    layout->addLayout(buttons);

    // A new period may change both dates in the logic, so they are written back to their fields.
    // The report itself waits for the next query.
    connect(combo2_, &QComboBox::currentIndexChanged, this, [this](int i) {
        pullall();
        logic_.range.selected = i;
        logic_.range_click();
        pushdates();
    });
    connect(query, &QPushButton::clicked, this, [this] { reportsview::query(); });
    // Enter in any of the four fields does the same as 查询.
    for (auto* t : text1_) onenter(t, [this] { reportsview::query(); });
    connect(printbutton, &QPushButton::clicked, this, [this] { print(); });
    connect(pdf, &QPushButton::clicked, this, [this] { savepdf(); });
    connect(csv, &QPushButton::clicked, this, [this] { savecsv(); });
    connect(close, &QPushButton::clicked, this, [this] { accept(); });
    connect(undo, &QPushButton::clicked, this, [this] { undoline(); });
    pushdates();
    push(text1_[2], logic_.days);
    push(text1_[3], logic_.atmost);
    // The order must match `fields` above: from, to, days, total. The pointers lead into `logic_`,
    // which lives as long as the dialog.
    control* const fieldsof[4] = {&logic_.from, &logic_.to, &logic_.days, &logic_.atmost};
    for (int i = 0; i < 4; ++i) bind(text1_[i], *fieldsof[i], this);
}

// Reads the two lists only; the text fields are tied to the logic by `bind`.
void reportsview::pullall() {
    logic_.report.selected = combo1_->currentIndex();
    logic_.range.selected = combo2_->currentIndex();
}

void reportsview::pushdates() {
    push(text1_[0], logic_.from);
    push(text1_[1], logic_.to);
}

void reportsview::query() {
    pullall();
    const bool done = logic_.show_click();
    // The dates are shown again even when the query is refused, so the fields match what the logic
    // holds. The old grid and chart then stay as they were.
    pushdates();
    if (done) refresh();
}

// Needs a sheet in the logic, so it runs only after a successful query.
void reportsview::refresh() {
    const auto& s = logic_.sheet();
    model_->reset();
    note_->setText(qs(s.title + "：" + s.note));
    chart_->setbars(s.bars);
    chart_->setVisible(!s.bars.empty());
}

void reportsview::print() {
    if (!logic_.shown()) query();
    // The query above may have failed, so the state is tested again before anything is asked of
    // the user.
    if (!logic_.shown() || !logic_.allowed()) return;
    QPrinter printer(QPrinter::HighResolution);
    // Asked before the wait cursor is set, which would otherwise lie over the dialog. Cancelling
    // ends here without a message.
    if (!askprinter_(printer)) return;
    const waiting busy;
    if (!printsheet(printer, logic_.db(), logic_.sheet(), logic_.options())) {
        logic_.printfailed("打印失败，无法启动打印机！！！");
    }
}

void reportsview::savepdf() {
    if (!logic_.shown()) query();
    if (!logic_.shown() || !logic_.allowed()) return;
    // An empty answer means the dialog was cancelled.
    const QString file = askfile_("保存为PDF", "PDF 文件 (*.pdf)", qs(logic_.proposed(".pdf")));
    if (file.isEmpty()) return;
    const waiting busy;
    // The logic supplies the path to write to and learns from the returned value whether the
    // printing worked. The printer is local to the callback, so it is closed by the time the logic
    // goes on.
    logic_.savepdf(ss(withsuffix(file, ".pdf")), [this](const std::string& temp) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(qs(temp));
        return printsheet(printer, logic_.db(), logic_.sheet(), logic_.options());
    });
}

void reportsview::savecsv() {
    if (!logic_.shown()) query();
    if (!logic_.shown()) return;
    const QString file = askfile_("保存为CSV", "CSV 文件 (*.csv)", qs(logic_.proposed(".csv")));
    if (file.isEmpty()) return;
    const waiting busy;
    logic_.savecsv(ss(withsuffix(file, ".csv")));
}

void reportsview::undoline() {
    const QModelIndex at = grid_->currentIndex();
    // Without a current cell the row is passed as -1. The result may be empty, and then nothing is
    // undone.
    const auto line = logic_.chosenline(at.isValid() ? at.row() : -1);
    // The report is read again, so that it shows the line undone and its undo.
    if (line && undo_.line_click(*line)) query();
}

void show_reports(QWidget* parent, context& ctx) {
    reportsview view(ctx, parent);
    // Queried before the dialog opens, so it appears with a report already in it. `exec` then
    // returns only when the screen is closed.
    view.query();
    view.exec();
}

}  // namespace rentora::ui
