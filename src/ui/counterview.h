#pragma once

#include <QWidget>
#include <array>

#include "counter/counter.h"
#include "shell/mainwindesk.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QTabBar;

namespace rentora::ui {

class clicklabel;
class slipbar;

// The counter on the main window: the tab strip TabStrip1 and its frame xsgp
// with the film fields, the search picture and the action label.
class counterview : public QWidget {
public:
    counterview(mainwindesk& win, QWidget* parent = nullptr);
    // Shows the logic's state on the widgets.
    void refresh();

protected:
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    // Every field hands its text to the logic as it changes.
    void bindall();
    // The keyboard to the field a handler named, its text selected.
    void sendfocus();

    mainwindesk& win_;
    counterdesk desk_;
    QTabBar* tabs_ = nullptr;
    std::array<QLineEdit*, 2> txtselect_{};
    std::array<QLineEdit*, 13> txtinfo_{};
    QPlainTextEdit* intro_ = nullptr;  // txtinfo(7), several lines
    QListWidget* lstinfo_ = nullptr;
    QLabel* label2_ = nullptr;
    QLineEdit* text1_ = nullptr;
    clicklabel* label1_ = nullptr;
    clicklabel* pd_ = nullptr;
    clicklabel* undo_ = nullptr;
    slipbar* slips_ = nullptr;
};

}  // namespace rentora::ui
