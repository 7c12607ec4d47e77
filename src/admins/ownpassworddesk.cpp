#include "admins/ownpassworddesk.h"

#include "data/dberror.h"
#include "shell/ports.h"
#include "store/dblink.h"
#include "store/passwords.h"
#include "store/store.h"

namespace rentora {

namespace {

// The old password is checked as the login checks it: a hash exactly, the
// plain password of an older file as the engine's text equality did.
bool loginmatches(const std::string& stored, const std::string& typed) {
    return ishash(stored) ? verifyhash(stored, typed) : equal_nocase(stored, typed);
}

}  // namespace

ownpassworddesk::ownpassworddesk(context& ctx, hasher hash) : ctx_(ctx), hash_(std::move(hash)) {
    if (!hash_) hash_ = [&db = ctx_.db](const std::string& typed) { return hashpw(typed, db.cost()); };
}

ownpassworddesk::outcome ownpassworddesk::save() {
    const bool newunlock = !Text1[unlockpw].text.empty();
    dbtxn txn(ctx_.db);
    dblink link(ctx_.db);
    dbclose closer(link);
    link.opendb("select * from 管理员 where rowid = ?", {dbvalue(ctx_.shared.adminrow)});
    if (link.myrec.eof()) return outcome::noaccount;
    if (!loginmatches(link.myrec.text("密码"), Text1[oldpw].text)) return outcome::wrongold;
    link.myrec.set("密码", hash_(Text1[newpw].text));
    if (newunlock) link.myrec.set("解屏密码", hash_(Text1[unlockpw].text));
    link.myrec.update();
    link.closedb();
    txn.commit();
    return outcome::saved;
}

bool ownpassworddesk::qd_click() {
    const auto say = [this](const char* text) {
        ctx_.msg.show(text, icon::information);
        return false;
    };
    if (Text1[newpw].text.empty()) return say("新登录密码不能为空！！！");
    if (Text1[newpw].text != Text1[newpw2].text) return say("两次输入的新登录密码不一致！！！");
    if (Text1[unlockpw].text != Text1[unlockpw2].text) return say("两次输入的新解屏密码不一致！！！");
    outcome done = outcome::noaccount;
    try {
        done = save();
    } catch (const dberror& e) {
        const bool writing = e.enginefault() || e.what_kind() == dberror::kind::misuse || e.fromserver();
        ctx_.msg.show(writing ? "数据库写入失败，本次操作没有保存任何内容！！！" : describe(e), icon::information);
        return false;
    } catch (const std::exception&) {
        // Only the password hashing throws anything else (out of memory).
        return say("密码无法加密，密码没有修改！！！");
    }
    // Messages come only after the transaction has ended.
    switch (done) {
        case outcome::noaccount:
            return say("找不到当前管理员的账户，密码没有修改！！！");
        case outcome::wrongold:
            return say("原登录密码错误！！！");
        case outcome::saved:
            break;
    }
    ctx_.msg.show("密码已修改！！！", icon::information);
    return true;
}

}  // namespace rentora
