#pragma once

#include <array>

#include "members/userdesk.h"
#include "ui/recorddialog.h"

class QLineEdit;

namespace rentora::ui {

// The member screen `user` ("客户管理"): a fixed dialog without a close box,
// left only through Label2.
class userview : public recorddialog {
public:
    userview(context& ctx, QWidget* parent = nullptr);
    userdesk& logic() { return logic_; }

private:
    // Every field hands its text to the logic as it changes.
    void bindall();
    void refresh() override;
    void search() override { logic_.search_click(); }
    void commit() override { logic_.qd_click(); }
    void back() override;
    bool mayclose() const override { return logic_.closed(); }

    userdesk logic_;
    std::array<QLineEdit*, 5> text1_{};
};

}  // namespace rentora::ui
