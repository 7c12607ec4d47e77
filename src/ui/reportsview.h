#pragma once

#include <QAbstractTableModel>
#include <QDialog>
#include <array>
#include <functional>

#include "counter/undo.h"
#include "reports/reportsdesk.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QTableView;

namespace rentora::ui {

class barchart;

// The rows of the report shown, read on as the grid scrolls.
class reportmodel : public QAbstractTableModel {
public:
    explicit reportmodel(reportsdesk& desk, QObject* parent = nullptr);
    void reset();
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    reportsdesk& desk_;
};

// The reports screen "统计报表": a report and a period chosen, the report in
// a grid (with its chart for the takings), and its printout, PDF and CSV.
class reportsview : public QDialog {
public:
    // Asks where to save (an empty answer cancels), and sets up a printer
    // (false cancels); by default the platform's dialogs.
    using fileasker = std::function<QString(const QString& title, const QString& filter, const QString& proposed)>;
    using printerasker = std::function<bool(QPrinter&)>;
    reportsview(context& ctx, QWidget* parent = nullptr, fileasker askfile = {}, printerasker askprinter = {});

    reportsdesk& logic() { return logic_; }
    // The 查询 command.
    void query();

private:
    void pullall();
    void pushdates();
    void refresh();
    void print();
    void savepdf();
    void savecsv();
    void undoline();

    reportsdesk logic_;
    undodesk undo_;
    fileasker askfile_;
    printerasker askprinter_;
    QComboBox* combo1_ = nullptr;
    QComboBox* combo2_ = nullptr;
    std::array<QLineEdit*, 4> text1_{};
    QLabel* note_ = nullptr;
    QTableView* grid_ = nullptr;
    reportmodel* model_ = nullptr;
    barchart* chart_ = nullptr;
};

}  // namespace rentora::ui
