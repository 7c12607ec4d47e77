#pragma once

#include <QDialog>

#include "autobackup/setup.h"

class QCheckBox;
class QLineEdit;

namespace rentora::ui {

// The dialog "自动备份": the folder (typed, or picked with 选择……), how many
// copies to keep, and when. 确定 saves and closes; 取消 or Escape changes nothing.
class autobackupview : public QDialog {
public:
    autobackupview(context& ctx, QWidget* parent = nullptr);

private:
    void save();

    autobackupform form_;
    autobackupsetupdesk logic_;
    QLineEdit* folder_ = nullptr;
    QLineEdit* keep_ = nullptr;
    QCheckBox* atstart_ = nullptr;
    QCheckBox* atexit_ = nullptr;
};

}  // namespace rentora::ui
