#pragma once

#include <string>

namespace rentora {

// Why the program cannot show a window here, in the user's words, or nothing
// when it can: a platform that needs no display (offscreen, minimal, ...), or a
// Wayland or X display that answers. Looked at before Qt starts, which would
// otherwise end the program with an abort in English.
std::string nodisplay_reason(int argc, char* argv[]);

// From here on Qt's debug notes and warnings (English, for developers) stay off
// the terminal unless RENTORA_QT_WARNINGS=1; its critical and fatal messages still show.
void quiet_qt_warnings();

}  // namespace rentora
