#pragma once

#include <QDialog>

#include "shell/lock.h"

class QLineEdit;
class QPushButton;

namespace rentora::ui {

// The screen lock `sp`: no close control, no Escape, no Enter; only its
// button with the right unlock password lets it go.
class spview : public QDialog {
public:
    spview(context& ctx, QWidget* parent = nullptr);
    spdesk& logic() { return logic_; }
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void unlock();

    spdesk logic_;
    QLineEdit* text_ = nullptr;
    QPushButton* end_ = nullptr;
    bool open_ = false;
};

}  // namespace rentora::ui
