/*
 * Decides which slips are handed back for printing and holds the newest one for a reprint. Layouts
 * go out as return values and nothing here draws them; a drawing that fails is reported through
 * printfailed().
 */
#include "slips/slipdesk.h"

#include <stdexcept>

#include "data/settings.h"
#include "shell/ports.h"
#include "store/store.h"

namespace rentora {

// The counter works on with settings that name no paper; the clerk learns why
// when a slip is asked for.
slipdesk::slipdesk(context& ctx) : ctx_(ctx), settings_(readslipsettings(ctx_.db.folder())) {}

void slipdesk::printing_click(bool on) {
    settings_.print = on;
    try {
        // The choice already holds in memory, so a failed write leaves it in force for this
        // session.
        write_setting(ctx_.db.folder(), "slip", "print", on ? "1" : "0");
    } catch (const std::runtime_error& e) {
        ctx_.msg.show(std::string("无法记住“打印小票”的选择：") + e.what(), icon::information);
    }
}

std::optional<sliplayout> slipdesk::done(const counterdone& d) {
    if (!settings_.fault.empty()) {
        if (settings_.print) ctx_.msg.show("无法打印小票：" + settings_.fault, icon::information);
        return std::nullopt;
    }
    // Kept before the switch is looked at, so that a slip made while printing is off can still be
    // reprinted.
    last_ = layoutslip(d, settings_);
    if (!settings_.print) return std::nullopt;
    return last_;
}

std::optional<sliplayout> slipdesk::reprint_click() {
    if (!settings_.fault.empty()) {
        ctx_.msg.show("无法打印小票：" + settings_.fault, icon::information);
        return std::nullopt;
    }
    if (!last_) ctx_.msg.show("还没有可以重印的小票！！！", icon::information);
    return last_;
}

void slipdesk::printfailed() {
    ctx_.msg.show(settings_.pdf.empty() ? "打印小票失败，无法启动打印机！！！"
                                        : "打印小票失败，无法写入 " + settings_.pdf + "！！！",
                  icon::information);
}

}  // namespace rentora
