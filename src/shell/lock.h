#pragma once

#include <memory>

#include "data/dblink.h"
#include "shell/controls.h"
#include "shell/session.h"

namespace rentora {

// The screen lock `sp`: it stays shut until the logged-in administrator's
// unlock password is typed and the button is clicked.
class sp {
public:
    explicit sp(context& ctx);

    control Text1;  // the unlock password, masked

    // A click on Command1. True when the password matches and the lock opens;
    // otherwise the lock stays shut and Text1 keeps what was typed.
    bool Command1_click();

private:
    context& ctx_;
    std::unique_ptr<dblink> link_;
};

}  // namespace rentora
