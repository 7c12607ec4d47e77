#pragma once

#include <QDialog>

#include "cashup/shift.h"

class QLineEdit;

namespace rentora::ui {

// The dialog "交班对账": the leaving account's shift from its login to now,
// the cash it counted and a note. 确定 records them; 取消 or Escape records
// nothing and the account stays.
class cashupview : public QDialog {
public:
    cashupview(context& ctx, QWidget* parent = nullptr);
    cashup::cashupdesk& logic() { return logic_; }
    // Reads the shift and shows it; false when it cannot be read.
    bool load();

private:
    cashup::cashupdesk logic_;
    QLineEdit* counted_ = nullptr;
    QLineEdit* note_ = nullptr;
    QWidget* figures_ = nullptr;
};

// The cash-up before the account leaves; true once it is recorded.
bool run_cashup(QWidget* parent, context& ctx);

}  // namespace rentora::ui
