#include "ui/screens.h"
#include "ui/splashview.h"

namespace rentora::ui {

void show_about(QWidget* parent, context&) {
    // The splash screen again: three ticks from 0, then input returns to the main window.
    splashview about(parent);
    about.setWindowModality(Qt::ApplicationModal);
    about.begin();
    about.exec();
}

}  // namespace rentora::ui
