#pragma once

#include <QDialog>
#include <array>

#include "shell/login.h"

class QLineEdit;

namespace rentora::ui {

class clicklabel;

// The login screen `loadma`: accepted on a good login, rejected on exit.
class loginview : public QDialog {
public:
    loginview(context& ctx, QWidget* parent = nullptr);
    loadmadesk& logic() { return logic_; }
    // Escape ends the program too, as the exit does (the login shown again
    // at a change of administrator).
    void endonescape() { escape_ends_ = true; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void login();
    void quit();

    loadmadesk logic_;
    std::array<QLineEdit*, 2> text_{};
    bool escape_ends_ = false;
};

}  // namespace rentora::ui
