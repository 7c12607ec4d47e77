#pragma once

#include "shell/session.h"

class QWidget;

namespace rentora::ui {

// Each screen the main window opens, shown modally over `parent`.
void show_cdm(QWidget* parent, context& ctx);
void show_user(QWidget* parent, context& ctx);
void show_manger(QWidget* parent, context& ctx);
void show_setff(QWidget* parent, context& ctx);
void show_sp(QWidget* parent, context& ctx);
void show_helpf(QWidget* parent, context& ctx);
void show_about(QWidget* parent, context& ctx);
void run_backup(QWidget* parent, context& ctx);
void run_restore(QWidget* parent, context& ctx);
void show_reports(QWidget* parent, context& ctx);
void show_ownpassword(QWidget* parent, context& ctx);
void show_autobackup(QWidget* parent, context& ctx);
void show_stocktake(QWidget* parent, context& ctx);
// The menu's restore; a folder of dated copies without a cd.mdb lists them to choose from.
void run_restore_choosing(QWidget* parent, context& ctx);

}  // namespace rentora::ui
