#pragma once

#include <QDialog>
#include <array>

#include "admins/ownpassworddesk.h"

class QLineEdit;

namespace rentora::ui {

// The dialog "修改密码" of the logged-in account: the login password it has
// now, the new one twice, and, if it is to change too, the new unlock password
// twice. 确定 stores them and closes; 取消 or Escape closes and stores nothing.
class ownpasswordview : public QDialog {
public:
    ownpasswordview(context& ctx, QWidget* parent = nullptr);
    ownpassworddesk& logic() { return logic_; }

    // The field labels, which are also their accessible names.
    static constexpr const char* labels[5] = {"原登录密码：", "新登录密码：", "确认新登录密码：", "新解屏密码：",
                                              "确认新解屏密码："};

private:
    void save();

    ownpassworddesk logic_;
    std::array<QLineEdit*, 5> text_{};
};

}  // namespace rentora::ui
