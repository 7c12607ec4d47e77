#pragma once

#include <QDialog>
#include <array>

#include "basicdata/setffdesk.h"

class QLineEdit;
class QMenu;

namespace rentora::ui {

class setffcombo;

// The basic-data screen `setff` ("[ 设置基本数据 ]"): a fixed dialog without a
// close box and without a cancel command; its commit is the way out.
class setffview : public QDialog {
public:
    setffview(context& ctx, QWidget* parent = nullptr);
    setffdesk& logic() { return logic_; }
    QMenu* dele() const { return dele_; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void chosen(int list, int entry, QPoint at);
    // Every field hands its text to the logic as it changes.
    void bindall();
    void refresh();

    setffdesk logic_;
    std::array<setffcombo*, 3> combo1_{};
    std::array<QLineEdit*, 2> text1_{};
    QMenu* dele_ = nullptr;
};

}  // namespace rentora::ui
