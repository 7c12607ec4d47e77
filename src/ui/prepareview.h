#pragma once

#include <functional>

#include "shell/splash.h"

namespace rentora::ui {

// The window the start shows while its work on the file may take long (a
// migration, a rebuild of the name index): what it does and how far it is,
// in a bar. `work` runs beside the event loop, which keeps the window drawn;
// it is told each step through the progress it is given. Whatever `work`
// throws is thrown again here, once the window is gone.
void run_prepare(const std::function<void(const startprogress&)>& work);

}  // namespace rentora::ui
