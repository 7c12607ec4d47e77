#pragma once

#include <functional>

#include "shell/mainwindesk.h"

class QMainWindow;

namespace rentora::ui {

// The menu bar and the toolbar Toolbar1; each entry runs `run` with its command.
void buildmenus(QMainWindow* window, const std::function<void(command)>& run);
void buildtoolbar(QMainWindow* window, const std::function<void(command)>& run);

}  // namespace rentora::ui
