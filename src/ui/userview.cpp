#include "ui/screens.h"

namespace rentora::ui {

void show_user(QWidget*, context&) {}

}  // namespace rentora::ui
