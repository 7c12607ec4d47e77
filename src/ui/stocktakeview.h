#pragma once

#include <QDialog>

#include "stocktake/stocktakedesk.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QTableView;

namespace rentora::ui {

class stocktakemodel;

// The screen "盘点": the scanner types a disc's code and Enter into 影片编号;
// the table shows each film's 应有, 已清点 and 差异, the list beside it the
// codes no film has.
class stocktakeview : public QDialog {
public:
    stocktakeview(context& ctx, QWidget* parent = nullptr);
    stocktakedesk& logic() { return logic_; }

private:
    void redraw();

    stocktakedesk logic_;
    QLineEdit* code_ = nullptr;
    QLabel* status_ = nullptr;
    stocktakemodel* model_ = nullptr;
    QTableView* films_ = nullptr;
    QListWidget* unknown_ = nullptr;
    QCheckBox* zero_ = nullptr;
};

}  // namespace rentora::ui
