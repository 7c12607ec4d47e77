#pragma once

#include <array>

#include "admins/mangerdesk.h"
#include "ui/recorddialog.h"

class QLineEdit;

namespace rentora::ui {

class lockedcombo;

// The administrator screen `manger` ("操作员管理"): a fixed dialog without a
// close box, left only through Label2.
class mangerview : public recorddialog {
public:
    mangerview(context& ctx, QWidget* parent = nullptr);
    mangerdesk& logic() { return logic_; }

private:
    // Every field hands its text to the logic as it changes.
    void bindall();
    void refresh() override;
    void search() override { logic_.search_click(); }
    void commit() override { logic_.qd_click(); }
    void back() override;
    bool mayclose() const override { return leaving_; }

    mangerdesk logic_;
    std::array<QLineEdit*, 4> text1_{};  // no Text1(2)
    lockedcombo* combo1_ = nullptr;
    bool leaving_ = false;
};

}  // namespace rentora::ui
