#pragma once

#include <QComboBox>
#include <QDialog>
#include <array>
#include <functional>

#include "members/userscreen.h"
#include "shell/ports.h"

class QLabel;
class QLineEdit;

namespace rentora::ui {

class clicklabel;

// An editable combo box that, while locked, keeps its text and its choice.
class usercombo : public QComboBox {
public:
    explicit usercombo(QWidget* parent = nullptr) : QComboBox(parent) {}
    void setlocked(bool locked) { locked_ = locked; }
    void showPopup() override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    bool locked_ = false;
};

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
    // Puts the logic's fields on the widgets before each message, so that the
    // message shows over the fields as the logic has left them (a search that
    // found nobody has emptied them already).
    class showfirst : public msgport {
    public:
        showfirst(msgport& inner, std::function<void()> before) : inner_(inner), before_(std::move(before)) {}
        void show(const std::string& text, icon kind) override {
            before_();
            inner_.show(text, kind);
        }

    private:
        msgport& inner_;
        std::function<void()> before_;
    };

    clicklabel* button(int index, const char* control, const char* caption, QPoint at);
    void pullall();
    void refresh();

    showfirst msg_;
    context ctx_;
    userscreen logic_;
    QLineEdit* txtselect_ = nullptr;
    usercombo* comsel_ = nullptr;
    std::array<QLineEdit*, 5> text1_{};
    clicklabel* qd_ = nullptr;
    std::array<QLabel*, 2> qdpictures_{};
};

}  // namespace rentora::ui
