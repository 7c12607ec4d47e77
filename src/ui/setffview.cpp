#include "ui/screens.h"

namespace rentora::ui {

void show_setff(QWidget*, context&) {}

}  // namespace rentora::ui
