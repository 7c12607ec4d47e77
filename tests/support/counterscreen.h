#pragma once

// The counter as the program opens it, for the widget tests.
#include "fakes.h"
#include "shell/mainwindesk.h"
#include "testdb.h"
#include "ui/counterview.h"

namespace rentora::testing {

// The main window's logic with its files loaded, then the counter's view over
// it, not yet shown; the menus it opens are recorded.
struct counterscreen {
    explicit counterscreen(testdb& t) : win(t.ctx(), opener) {}
    recordingopener opener;
    mainwindesk win;
    bool loaded = (win.loaded(), true);  // before the view, which reads what loading set
    ui::counterview view{win};
};

}  // namespace rentora::testing
