#pragma once

#include <QDialog>
#include <array>
#include <functional>

#include "members/userscreen.h"
#include "shell/ports.h"
#include "ui/refreshfirst.h"

class QLabel;
class QLineEdit;

namespace rentora::ui {

class clicklabel;
class lockedcombo;

// The member screen `user` ("客户管理"): a fixed dialog without a close box,
// left only through Label2.
class userview : public QDialog {
public:
    userview(context& ctx, QWidget* parent = nullptr);
    userscreen& logic() { return logic_; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    clicklabel* button(int index, const char* control, const char* caption, QPoint at);
    // Every field hands its text to the logic as it changes.
    void bindall();
    void refresh();

    refreshfirst msg_;
    context ctx_;
    userscreen logic_;
    QLineEdit* txtselect_ = nullptr;
    lockedcombo* comsel_ = nullptr;
    std::array<QLineEdit*, 5> text1_{};
    clicklabel* qd_ = nullptr;
    std::array<QLabel*, 2> qdpictures_{};
};

}  // namespace rentora::ui
