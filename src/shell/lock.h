#pragma once

#include <memory>

#include "shell/controls.h"
#include "shell/session.h"
#include "store/dblink.h"

namespace rentora {

// The screen lock `sp`: it stays shut until the unlock password of the
// account that logged in (its row, whatever its name is now) is typed and the
// button is clicked. When that account is gone, a senior administrator's
// unlock password opens it instead.
class spdesk {
public:
    explicit spdesk(context& ctx);

    control Text1;  // the unlock password, masked
    // Ends the program from the lock: offered once an attempt has failed, for
    // an unlock password that nobody remembers.
    control Command2{"结束程序"};

    // A click on Command1. True when the password matches and the lock opens;
    // otherwise the lock stays shut and Text1 keeps what was typed.
    bool Command1_click();
    // A click on Command2: true when the program is to end.
    bool Command2_click() const { return Command2.visible; }

private:
    context& ctx_;
    std::unique_ptr<dblink> link_;
};

}  // namespace rentora
