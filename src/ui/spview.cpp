#include "ui/screens.h"

namespace rentora::ui {

void show_sp(QWidget*, context&) {}

}  // namespace rentora::ui
