#pragma once

#include <QDialog>
#include <functional>

#include "shell/splash.h"
#include "ui/qtports.h"

namespace rentora::ui {

// The splash screen `load`: no border, no title bar, no task-bar entry and no
// control; it closes itself on the third tick of its timer.
class splashview : public QDialog {
public:
    explicit splashview(QWidget* parent = nullptr, tickport* timer = nullptr);
    // Starts the counter from 0; `prepare` runs while the screen shows, and
    // `done` once it has closed itself.
    void begin(std::function<void()> done = {}, std::function<void()> prepare = {});
    loaddesk& logic() { return logic_; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    qtticker own_;
    loaddesk logic_;
    bool closing_ = false;
};

}  // namespace rentora::ui
