#include "ui/screens.h"

namespace rentora::ui {

void show_cdm(QWidget*, context&) {}

}  // namespace rentora::ui
