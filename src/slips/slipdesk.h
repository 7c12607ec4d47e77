#pragma once

#include <optional>
#include <string>

#include "shell/session.h"
#include "slips/slip.h"

namespace rentora {

// The counter's slips: whether one is printed after each action (打印小票,
// kept in rentora.ini), and the last one, which 重印小票 prints again.
class slipdesk {
public:
    explicit slipdesk(context& ctx);

    bool printing() const { return settings_.print; }
    // The check box 打印小票 changed; the choice is kept for the next start.
    void printing_click(bool on);

    // A counter action was kept: its slip becomes the last one, and is given
    // back when it is to be printed now.
    std::optional<sliplayout> done(const counterdone& d);
    // 重印小票: the last slip again; nothing, said so, when there is none yet.
    std::optional<sliplayout> reprint_click();

    const slipsettings& settings() const { return settings_; }
    // Tells the clerk that the printer took no slip.
    void printfailed();

private:
    context& ctx_;
    slipsettings settings_;
    std::optional<sliplayout> last_;
};

}  // namespace rentora
