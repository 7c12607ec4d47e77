/*
 * Runs the backup desk from the window's event loop and copies its status text into a panel.
 * atstart begins the work and, if it is still running, a timer polls it; atexit stops that timer
 * and waits through a callback.
 */
#include "ui/autobackupbar.h"

#include <QApplication>
#include <QLabel>
#include <QProgressDialog>
#include <memory>

#include "shell/ports.h"
#include "ui/widgets.h"

namespace rentora::ui {

autobackupbar::autobackupbar(context& ctx, QLabel* panel, QWidget* window)
    : ctx_(ctx), panel_(panel), window_(window), desk_(ctx.db, ctx.clock) {
    timer_.setInterval(250);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (desk_.poll()) show();
        // Stops itself only after the final poll has had its chance to update the panel.
        if (!desk_.running()) timer_.stop();
    });
}

void autobackupbar::show() {
    panel_->setText(qs(desk_.status()));
    panel_->setAccessibleName(qs(desk_.status()));
}

void autobackupbar::atstart() {
    const std::string told = desk_.atstart();
    show();
    if (!told.empty()) ctx_.msg.show(told, icon::information);
    if (desk_.running()) timer_.start();
}

void autobackupbar::reload() {
    desk_.reload();
    show();
}

void autobackupbar::atexit() {
    timer_.stop();
    std::unique_ptr<QProgressDialog> wait;
    // The dialog is built on the first callback, so an exit that never calls back creates none.
    // Its range of 0 to 0 shows a busy bar, as no length is known, and it appears only once the
    // wait outlasts 300 ms.
    desk_.atexit([&] {
        if (!wait) {
            wait = std::make_unique<QProgressDialog>("正在自动备份数据库，请稍候……", "取消", 0, 0);
            wait->setObjectName("autobackupwait");
            wait->setWindowTitle("Rentora");
            wait->setAccessibleName("正在自动备份数据库");
            wait->setMinimumDuration(300);
            wait->setValue(0);
        }
        // Without this the dialog could neither paint nor receive a click on 取消; each call spends
        // at most 20 ms on events.
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        return !wait->wasCanceled();
    });
    show();
}

}  // namespace rentora::ui
