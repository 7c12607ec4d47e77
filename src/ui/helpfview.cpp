#include "ui/screens.h"

namespace rentora::ui {

void show_helpf(QWidget*, context&) {}

}  // namespace rentora::ui
