#include "ui/screens.h"

namespace rentora::ui {

void show_manger(QWidget*, context&) {}

}  // namespace rentora::ui
