#include "shell/login.h"

#include "data/dberror.h"
#include "shell/ports.h"
#include "store/passwords.h"
#include "store/store.h"

namespace rentora {

loadmadesk::loadmadesk(context& ctx) : ctx_(ctx) {
    Text1[0].text.clear();
    Text1[1].text.clear();
}

bool loadmadesk::keypress(int, char32_t key) {
    if (key != U'\r') return false;
    return qd_click();
}

bool loadmadesk::qd_click() {
    if (!link_) link_ = std::make_unique<dblink>(ctx_.db);
    dblink& link = *link_;
    const std::string& typed = Text1[1].text;
    try {
        dbclose closer(link);
        link.opendb("select * from 管理员 where 名字 = ?", {dbvalue(Text1[0].text)});
        for (; !link.myrec.eof(); link.myrec.movenext()) {
            // A Null password matches nothing, not even an empty field.
            const auto held = link.myrec.get("密码");
            if (!held) continue;
            const std::string& stored = *held;
            const bool hashed = ishash(stored);
            // Plain passwords of older files compare as the engine's text equality did.
            if (hashed ? !verifyhash(stored, typed) : !equal_nocase(stored, typed)) continue;
            if (!hashed) {
                // The first good login of an older account replaces its plain passwords with hashes.
                // A file that cannot take the change (read-only, disc full) still lets the
                // account in; the upgrade is tried again at the next login.
                try {
                    link.myrec.set("密码", hashpw(typed, ctx_.db.cost()));
                    // A Null unlock password stays Null, so that an empty field still opens nothing.
                    const auto unlock = link.myrec.get("解屏密码");
                    if (unlock && !ishash(*unlock)) link.myrec.set("解屏密码", hashpw(*unlock, ctx_.db.cost()));
                    link.myrec.update();
                } catch (const dberror&) {
                }
            }
            ctx_.shared.curadmin = link.myrec.text("名字");
            ctx_.shared.adminrow = link.myrec.rowid();
            ctx_.shared.since = ctx_.clock.moment();
            return true;
        }
    } catch (const dberror& e) {
        ctx_.msg.show(describe(e), icon::information);
        return false;
    }
    ctx_.msg.show("没有此用户！！！", icon::information);
    return false;
}

std::string loadmadesk::status() const { return "当前的管理员：" + ctx_.shared.curadmin; }

}  // namespace rentora
