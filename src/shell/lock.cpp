#include "shell/lock.h"

#include "data/dberror.h"
#include "data/passwords.h"
#include "shell/ports.h"

namespace rentora {

sp::sp(context& ctx) : ctx_(ctx) {}

bool sp::Command1_click() {
    if (!link_) link_ = std::make_unique<dblink>(ctx_.db);
    dblink& link = *link_;
    bool unlocked = false;
    try {
        dbclose closer(link);
        link.opendb("select * from 管理员 where 名字 = ?", {dbvalue(ctx_.shared.curadmin)});
        // An account renamed or deleted since the login has no unlock password
        // any more: nothing typed can open the lock then.
        if (!link.myrec.eof()) {
            // A Null unlock password matches nothing, not even an empty field.
            if (const auto stored = link.myrec.get("解屏密码")) {
                const std::string& typed = Text1.text;
                // A plain value of an older file compares exactly, letter case included.
                unlocked = ishash(*stored) ? verifyhash(*stored, typed) : *stored == typed;
            }
        }
    } catch (const dberror& e) {
        ctx_.msg.show("无法检查解锁密码：" + describe(e), icon::information);
        return false;
    }
    if (!unlocked) ctx_.msg.show("密码输入错误！！！", icon::question);
    return unlocked;
}

}  // namespace rentora
