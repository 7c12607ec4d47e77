/*
 * Unlocks the screen by comparing the typed text with the password stored in the logged-in
 * account's row, or, when that row is gone, with those of the senior administrators in turn until
 * one matches. Any attempt that fails, on a wrong password or on a database error, makes Command2
 * visible, and only from then on does Command2_click answer true.
 */
#include "shell/lock.h"

#include "data/dberror.h"
#include "shell/access.h"
#include "shell/ports.h"
#include "store/passwords.h"

namespace rentora {

namespace {

// A Null unlock password matches nothing, not even an empty field; a plain
// value of an older file compares exactly, letter case included.
bool matches(const std::optional<std::string>& stored, const std::string& typed) {
    if (!stored) return false;
    return ishash(*stored) ? verifyhash(*stored, typed) : *stored == typed;
}

}  // namespace

spdesk::spdesk(context& ctx) : ctx_(ctx) { Command2.visible = false; }

bool spdesk::Command1_click() {
    if (!link_) link_ = std::make_unique<dblink>(ctx_.db);
    dblink& link = *link_;
    bool unlocked = false;
    bool gone = false;
    const std::string& typed = Text1.text;
    try {
        dbclose closer(link);
        link.opendb("select * from 管理员 where rowid = ?", {dbvalue(ctx_.shared.adminrow)});
        // A row number of 0 or less means nobody is logged in, as after a change of administrator,
        // and counts as gone whatever the query found.
        gone = ctx_.shared.adminrow <= 0 || link.myrec.eof();
        if (!gone) unlocked = matches(link.myrec.get("解屏密码"), typed);
        // The link has one record set, so the first query is finished with before the senior one
        // opens.
        link.closedb();
        if (gone) {
            link.opendb("select * from 管理员 where 级别 = ?", {dbvalue(std::string(senior_level))});
            for (; !unlocked && !link.myrec.eof(); link.myrec.movenext()) {
                unlocked = matches(link.myrec.get("解屏密码"), typed);
            }
        }
    } catch (const dberror& e) {
        ctx_.msg.show("无法检查解锁密码：" + describe(e), icon::information);
        Command2.visible = true;
        return false;
    }
    if (unlocked) return true;
    Command2.visible = true;
    if (gone) {
        ctx_.msg.show("登录的管理员账户已经不存在，请输入一位高级管理员的解锁密码，或者结束程序！！！",
                      icon::information);
    } else {
        ctx_.msg.show("密码输入错误！！！", icon::question);
    }
    return false;
}

}  // namespace rentora
