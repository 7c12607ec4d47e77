#pragma once

#include <array>
#include <functional>
#include <string>

#include "shell/controls.h"
#include "shell/session.h"

namespace rentora {

// The password dialog of the logged-in account, open to every level: the
// account changes its own login password, and its unlock password if it wants,
// after proving the login password it has now. The account is the session's
// row, whatever name it goes by.
class ownpassworddesk {
public:
    // The fields, in the order the dialog shows them.
    enum field { oldpw, newpw, newpw2, unlockpw, unlockpw2 };

    // Turns a typed password into what is stored; by default an Argon2id hash
    // with the store's work factor.
    using hasher = std::function<std::string(const std::string&)>;

    explicit ownpassworddesk(context& ctx, hasher hash = {});

    std::array<control, 5> Text1;  // all masked

    // A click on 确定: true when the new passwords are stored and the dialog
    // closes; otherwise a message says why and every field keeps what was typed.
    bool qd_click();

private:
    enum class outcome { saved, wrongold, noaccount };
    outcome save();

    context& ctx_;
    hasher hash_;
};

}  // namespace rentora
