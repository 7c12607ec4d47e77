#pragma once

#include <QObject>
#include <QTimer>

#include "autobackup/schedule.h"
#include "shell/session.h"

class QLabel;
class QWidget;

namespace rentora::ui {

// The automatic backup as the main window shows it: begun after the login,
// its state in the status bar's second panel, polled while it runs, and the
// copy of the exit made with a small wait dialog once the window is gone.
class autobackupbar : public QObject {
public:
    autobackupbar(context& ctx, QLabel* panel, QWidget* window);

    void atstart();
    void atexit();
    // After the screen "自动备份" has saved the setting.
    void reload();
    autobackupdesk& desk() { return desk_; }

private:
    void show();

    context& ctx_;
    QLabel* panel_;
    QWidget* window_;
    autobackupdesk desk_;
    QTimer timer_;
};

}  // namespace rentora::ui
