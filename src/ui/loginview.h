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
    loadma& logic() { return logic_; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void login();
    void quit();

    loadma logic_;
    std::array<QLineEdit*, 2> text_{};
};

}  // namespace rentora::ui
