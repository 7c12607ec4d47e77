#pragma once

#include <QMainWindow>

#include <memory>

#include "shell/mainwindesk.h"

class QLabel;

namespace rentora::ui {

class autobackupbar;
class counterview;

// The main window `main`: it assembles the menu bar, the toolbar, the counter
// and the status bar, and opens the other screens.
class mainwindow : public QMainWindow, public openerport {
public:
    // `opener` shows the screens; by default this window shows them itself.
    explicit mainwindow(context& ctx, openerport* opener = nullptr);
    ~mainwindow() override;

    mainwindesk& logic() { return logic_; }
    // After the login: the counter in sale mode and the administrator's name shown.
    void loaded();
    void refresh();
    // When the program ends: the automatic backup set for the exit, and any still under way.
    void atexit();

    void open(rentora::screen s) override;
    void quit() override;
    bool relogin() override;
    bool cashup() override;

    static constexpr int outer_width = 755;
    static constexpr int outer_height = 542;

protected:
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void locksize();
    void closescreens();
    void showcashup();

    context& ctx_;
    mainwindesk logic_;
    counterview* counter_ = nullptr;
    QLabel* panel1_ = nullptr;
    QLabel* panel2_ = nullptr;  // the automatic backup
    std::unique_ptr<autobackupbar> backups_;
};

}  // namespace rentora::ui
