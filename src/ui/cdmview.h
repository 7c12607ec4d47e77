#pragma once

#include <QDialog>
#include <array>
#include <functional>
#include <map>

#include "catalogue/cdmdesk.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPrinter;
class QProgressBar;
class QPushButton;
class QTabBar;
class QTableView;

namespace rentora::ui {

class cdmactors;
class cdmgrid;

// The catalogue screen `cdm`, opened modally by the main window. Every field
// hands its text to the logic as it changes; every event runs its handler and
// shows the result.
class cdmview : public QDialog {
public:
    // Asks for the printer of "打印条码" (the print dialog, which also writes PDF files).
    using printerasker = std::function<bool(QPrinter&)>;
    cdmview(context& ctx, QWidget* parent = nullptr, printerasker askprinter = {});
    ~cdmview() override;
    cdmdesk& logic() { return logic_; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void build_panel();
    void build_search();
    void build_buttons();
    void build_menus();
    // Runs a handler and shows the outcome.
    template <class F>
    void handle(F f) {
        f();
        refresh();
    }
    void bindall();
    void refresh();
    void applyfocus();
    void gridclicked();
    void build_gridprogress();
    void printlabels();

    cdmdesk logic_;
    QTabBar* tabs_ = nullptr;
    QWidget* frame1_ = nullptr;
    std::array<QLineEdit*, 8> txtinfo_{};  // members 0 to 7
    QPlainTextEdit* txtinfo8_ = nullptr;
    cdmactors* combo1_ = nullptr;
    std::array<QComboBox*, 3> combos_{};  // Combo2, Combo3, Combo4
    QListWidget* lstinfo_ = nullptr;
    QTableView* grid_ = nullptr;
    cdmgrid* model_ = nullptr;
    QProgressBar* gridprogress_ = nullptr;
    QPushButton* gridstop_ = nullptr;
    std::array<QWidget*, 4> searchrow_{};  // Labinfo(1), txtselect(0), comsel(0), search(0)
    QLineEdit* txtselect_ = nullptr;
    QComboBox* comsel_ = nullptr;
    QMenu* listmenu_ = nullptr;
    QMenu* gridmenu_ = nullptr;
    std::map<std::string, QWidget*> byname_;
    std::vector<std::string> order_;
    unsigned gridfills_ = 0;
    printerasker askprinter_;
};

}  // namespace rentora::ui
