#pragma once

#include <array>
#include <memory>
#include <string>

#include "shell/controls.h"
#include "shell/session.h"
#include "store/dblink.h"

namespace rentora {

// The login screen `loadma`.
class loadmadesk {
public:
    explicit loadmadesk(context& ctx);

    std::array<control, 2> Text1;  // name, password (masked)

    // A click on qd, or Enter in either field. True when someone is logged in
    // and the screen closes; otherwise it stays, with both fields as typed.
    bool qd_click();
    // A typed character in Text1(index); Enter logs in.
    bool keypress(int index, char32_t key);

    // The text for the first panel of the main window's status bar.
    std::string status() const;

private:
    context& ctx_;
    std::unique_ptr<dblink> link_;
};

}  // namespace rentora
