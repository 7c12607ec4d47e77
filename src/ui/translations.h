#pragma once

class QCoreApplication;

namespace rentora::ui {

// Installs Qt's own Chinese texts, so that the buttons of message boxes, the
// folder picker and the fields' context menus speak as the rest of the
// program does. False when the system holds no such translation.
bool loadqtchinese(QCoreApplication& app);

}  // namespace rentora::ui
