#include "ui/mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QLabel>
#include <QStatusBar>

#include "ui/autobackupbar.h"
#include "ui/cashupview.h"
#include "ui/counterview.h"
#include "ui/loginview.h"
#include "ui/menus.h"
#include "ui/screens.h"
#include "ui/widgets.h"

namespace rentora::ui {

mainwindow::mainwindow(context& ctx, openerport* opener)
    : ctx_(ctx), logic_(ctx, opener != nullptr ? *opener : static_cast<openerport&>(*this)) {
    setObjectName("main");
    setWindowTitle("Rentora V1.0");
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    const auto run = [this](command c) {
        logic_.run(c);
        // Only a change of administrator touches the counter; any other
        // command leaves its fields as the person typed them.
        if (c == command::switchadmin) {
            refresh();
        } else {
            panel1_->setText(qs(logic_.status));
        }
        if (c == command::shiftcashup) showcashup();
    };
    buildmenus(this, run);
    showcashup();
    buildtoolbar(this, run);
    counter_ = new counterview(logic_, this);
    setCentralWidget(counter_);
    panel1_ = new QLabel(this);
    panel1_->setObjectName("StatusBar1");
    statusBar()->addWidget(panel1_, 1);
    panel2_ = new QLabel(this);
    panel2_->setObjectName("StatusBar2");
    statusBar()->addPermanentWidget(panel2_);
    backups_ = std::make_unique<autobackupbar>(ctx, panel2_, this);
    statusBar()->setSizeGripEnabled(false);
    setFixedSize(outer_width, outer_height);
}

mainwindow::~mainwindow() = default;

void mainwindow::loaded() {
    logic_.loaded();
    refresh();
    backups_->atstart();
}

void mainwindow::atexit() {
    // Nothing more is sold once the program is ending: the counter goes first.
    closescreens();
    hide();
    backups_->atexit();
}

void mainwindow::showcashup() {
    // 交班对账 is ticked when the setting is on.
    if (auto* item = findChild<QAction*>(qs(info(command::shiftcashup).caption))) {
        item->setCheckable(true);
        item->setChecked(logic_.cashupon());
    }
}

void mainwindow::refresh() {
    counter_->refresh();
    panel1_->setText(qs(logic_.status));
}

void mainwindow::open(rentora::screen s) {
    switch (s) {
        case rentora::screen::cdm:
            show_cdm(this, ctx_);
            break;
        case rentora::screen::user:
            show_user(this, ctx_);
            break;
        case rentora::screen::manger:
            show_manger(this, ctx_);
            break;
        case rentora::screen::setff:
            show_setff(this, ctx_);
            break;
        case rentora::screen::sp:
            show_sp(this, ctx_);
            break;
        case rentora::screen::helpf:
            show_helpf(this, ctx_);
            break;
        case rentora::screen::about:
            show_about(this, ctx_);
            break;
        case rentora::screen::backup:
            run_backup(this, ctx_);
            break;
        case rentora::screen::restore:
            run_restore_choosing(this, ctx_);
            break;
        case rentora::screen::autobackup:
            show_autobackup(this, ctx_);
            backups_->reload();
            break;
        case rentora::screen::reports:
            show_reports(this, ctx_);
            break;
        case rentora::screen::ownpassword:
            show_ownpassword(this, ctx_);
            break;
        case rentora::screen::stocktake:
            show_stocktake(this, ctx_);
            break;
        case rentora::screen::cashup:
            cashup();
            break;
        case rentora::screen::loadma:
            relogin();
            break;
    }
}

void mainwindow::quit() { QApplication::exit(0); }

bool mainwindow::cashup() { return run_cashup(this, ctx_); }

void mainwindow::closeEvent(QCloseEvent* e) {
    // The close control ends the program as 退出 does: after the cash-up, when one is set.
    if (!logic_.leaving()) {
        e->ignore();
        return;
    }
    QMainWindow::closeEvent(e);
}

bool mainwindow::relogin() {
    closescreens();
    // Behind the login the window shows the emptied counter and nobody's name.
    refresh();
    loginview login(ctx_, this);
    login.endonescape();
    return login.exec() == QDialog::Accepted;
}

void mainwindow::closescreens() {
    // Every other window of the program is a screen, or a message over one:
    // the next administrator starts with none of them.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == this || !w->isVisible()) continue;
        if (auto* dialog = qobject_cast<QDialog*>(w)) {
            dialog->done(QDialog::Rejected);
        } else {
            w->close();
        }
    }
}

void mainwindow::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    locksize();
}

void mainwindow::changeEvent(QEvent* e) {
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange && !isMinimized()) locksize();
}

void mainwindow::locksize() {
    // The outer size is fixed: the frame the window manager adds is taken off
    // the inner size, so that the whole window stays 755 x 542.
    const int dw = frameGeometry().width() - geometry().width();
    const int dh = frameGeometry().height() - geometry().height();
    const QSize inner(outer_width - dw, outer_height - dh);
    if (minimumSize() != inner || maximumSize() != inner) setFixedSize(inner);
}

// The window manager's frame is known only some time after the window is
// shown, once it has framed the window, which then moves within the frame:
// the size is set again then.
void mainwindow::moveEvent(QMoveEvent* e) {
    QMainWindow::moveEvent(e);
    if (!isMinimized()) locksize();
}

void mainwindow::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    if (!isMinimized()) locksize();
}

}  // namespace rentora::ui
