#pragma once

#include <QDialog>
#include <array>
#include <functional>

#include "admins/manger.h"
#include "shell/ports.h"

class QLabel;
class QLineEdit;

namespace rentora::ui {

class clicklabel;
class mangercombo;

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
    // Puts the logic's fields on the widgets before each message, so that a
    // message shows over what the logic has just filled in (the deleted
    // account, for one).
    class showfirst : public msgport {
    public:
        showfirst(msgport& inner, std::function<void()> before) : inner_(inner), before_(std::move(before)) {}
        void show(const std::string& text, icon kind) override;

    private:
        msgport& inner_;
        std::function<void()> before_;
    };

    clicklabel* button(int index, const char* control, const QString& caption, QPoint at);
    void pullall();
    void refresh();
    void leave();

    showfirst msg_;
    context ctx_;
    manger logic_;
    QLineEdit* txtselect_ = nullptr;
    mangercombo* comsel_ = nullptr;
    std::array<QLineEdit*, 4> text1_{};  // no Text1(2)
    mangercombo* combo1_ = nullptr;
    clicklabel* qd_ = nullptr;
    std::array<QLabel*, 2> qdpictures_{};
    bool leaving_ = false;
};

}  // namespace rentora::ui
