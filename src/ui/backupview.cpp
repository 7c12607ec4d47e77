#include "ui/screens.h"

namespace rentora::ui {

void run_backup(QWidget*, context&) {}

void run_restore(QWidget*, context&) {}

}  // namespace rentora::ui
