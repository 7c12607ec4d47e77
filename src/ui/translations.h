#pragma once

class QCoreApplication;

namespace rentora::ui {

// Installs Qt's own Chinese texts, so that the buttons of message boxes, the
// folder picker and the fields' context menus speak as the rest of the
// program does. False when the system holds no such translation.
bool loadqtchinese(QCoreApplication& app);

// Makes Chinese (China) the program's locale, whatever the machine's is, so
// that Qt writes dates and numbers, and its own dialogs their texts, as the
// rest of the program; then installs Qt's Chinese texts as above.
bool usechinese(QCoreApplication& app);

}  // namespace rentora::ui
