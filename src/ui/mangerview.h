#pragma once

#include <QDialog>
#include <array>
#include <functional>

#include "admins/manger.h"
#include "shell/ports.h"
#include "ui/refreshfirst.h"

class QLabel;
class QLineEdit;

namespace rentora::ui {

class clicklabel;
class lockedcombo;

// The administrator screen `manger` ("操作员管理"): a fixed dialog without a
// close box, left only through Label2.
class mangerview : public QDialog {
public:
    mangerview(context& ctx, QWidget* parent = nullptr);
    manger& logic() { return logic_; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    clicklabel* button(int index, const char* control, const QString& caption, QPoint at);
    // Every field hands its text to the logic as it changes.
    void bindall();
    void refresh();
    void leave();

    refreshfirst msg_;
    context ctx_;
    manger logic_;
    QLineEdit* txtselect_ = nullptr;
    lockedcombo* comsel_ = nullptr;
    std::array<QLineEdit*, 4> text1_{};  // no Text1(2)
    lockedcombo* combo1_ = nullptr;
    clicklabel* qd_ = nullptr;
    std::array<QLabel*, 2> qdpictures_{};
    bool leaving_ = false;
};

}  // namespace rentora::ui
