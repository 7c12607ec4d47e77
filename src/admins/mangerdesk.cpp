/*
 * Drives one administrator screen whose mode, add, modify, delete or lookup, is worked out from
 * the session's `curop` text. Loading resets the controls and adjusts them to that mode; searching
 * copies the found account into the fields, with the mask in place of both passwords. A commit
 * works out the mode afresh and runs one of three write operations, each with its own transaction
 * and a check that the session's account is senior. These operations show no messages themselves:
 * they return an outcome, which the click handler turns into a message once they have ended.
 * Searches and writes share one lazily created link and its recordset, so the order in which
 * queries are opened on it matters.
 */
#include "admins/mangerdesk.h"

#include <exception>

#include "admins/pwmask.h"
#include "data/dberror.h"
#include "shell/access.h"
#include "shell/ports.h"
#include "store/dblink.h"
#include "store/passwords.h"
#include "store/store.h"

namespace rentora {

namespace {

const char* const byname = "select * from 管理员 where 名字 = ?";
const char* const bylevel = "select * from 管理员 where 级别 = ?";
const char* const design_caption = "       确定";
// The field families a mode marks as input or not, by number.
constexpr std::array<int, 3> textfields = {0, 1, 3};

}  // namespace

// The match is exact: any other text, the empty one included, gives `none`, for which load() keeps
// the design state and qd_click() does nothing.
mangerdesk::mode mangerdesk::modeof(const std::string& curop) {
    if (curop == "添加管理员") return mode::add;
    if (curop == "修改管理员") return mode::modify;
    if (curop == "删除管理员") return mode::remove;
    if (curop == "管理员查询") return mode::lookup;
    return mode::none;
}

mangerdesk::mangerdesk(context& ctx, hasher hash) : ctx_(ctx), hash_(std::move(hash)) {
    // The default hasher keeps a reference to the store, so the store must outlive this object.
    // The work factor is read at each hashing, not once here.
    if (!hash_) hash_ = [&db = ctx_.db](const std::string& typed) { return hashpw(typed, db.cost()); };
    load();
}

mangerdesk::~mangerdesk() = default;

// The link is made on first use and then kept. fill() dereferences `link_` directly, so it may
// only run after link() has been called and a row has been opened.
dblink& mangerdesk::link() {
    if (!link_) link_ = std::make_unique<dblink>(ctx_.db);
    return *link_;
}

void mangerdesk::load() {
    // The design state first; a mode then changes what it needs.
    txtselect[0] = control{};
    comsel[0] = listcontrol{};
    comsel[0].items = {"名字"};
    comsel[0].text = "名字";
    for (auto& t : Text1) t = control{};
    Text1[2].visible = false;
    Combo1 = listcontrol{};
    Combo1.items = {"普通管理员", "高级管理员"};
    qd = control{design_caption};

    const mode m = modeof(ctx_.shared.curop);
    if (m == mode::none) return;
    const bool searchlocked = m == mode::add;
    for (control* c : {static_cast<control*>(&txtselect[0]), static_cast<control*>(&comsel[0])}) {
        c->locked = searchlocked;
        c->back = searchlocked ? colour::menu : colour::white;
    }
    if (m == mode::remove || m == mode::lookup) {
        // Only the colour marks these fields as no input. Delete finds its account through
        // `txtselect`, so text typed here doesn't change which row goes.
        for (int i : textfields) Text1[i].back = colour::menu;
        Combo1.back = colour::menu;
    }
    switch (m) {
        case mode::add:
            qd.text = "       添加";
            break;
        case mode::modify:
            qd.text = "       修改";
            break;
        case mode::remove:
            qd.text = "       删除";
            break;
        case mode::lookup:
            qd.visible = false;
            break;
        case mode::none:
            break;
    }
}

void mangerdesk::fill() {
    // The passwords themselves never reach the screen, only the mask.
    const recordset& r = link_->myrec;
    Text1[0].text = r.text("名字");
    Text1[1].text = pwmask;
    Combo1.text = r.text("级别");
    Text1[3].text = pwmask;
}

void mangerdesk::clearfields() {
    for (int i : textfields) Text1[i].text.clear();
    Combo1.text.clear();
}

void mangerdesk::failed(const dberror& e, bool writing) {
    // With `writing` false, as from a search, the text always comes from describe(), since there
    // was nothing to save.
    if (writing && (e.enginefault() || e.what_kind() == dberror::kind::misuse || e.fromserver())) {
        ctx_.msg.show("数据库写入失败，本次操作没有保存任何内容！！！", icon::information);
        return;
    }
    ctx_.msg.show(describe(e), icon::information);
}

void mangerdesk::search_click() {
    try {
        dblink& l = link();
        dbclose closer(l);
        l.opendb(byname, {dbvalue(txtselect[0].text)});
        if (l.myrec.eof()) {
            l.closedb();
            ctx_.msg.show("没有此管理员！！！", icon::information);
            return;
        }
        fill();
    } catch (const dberror& e) {
        failed(e, false);
    }
}

// Uses the same recordset as the callers, so it must run before they open the account's row.
// Counting stops at two because callers only ask whether exactly one is left: five seniors give 2,
// one gives 1.
int mangerdesk::seniors(dblink& l) {
    dbclose closer(l);
    l.opendb(bylevel, {dbvalue(std::string(senior_level))});
    int n = 0;
    for (; !l.myrec.eof() && n < 2; l.myrec.movenext()) ++n;
    return n;
}

bool mangerdesk::typable(bool changing) {
    // A field that still shows the mask keeps what is stored, which is not looked at.
    const struct {
        const std::string& text;
        bool isname, kept;
        const char* what;
    } fields[] = {{Text1[0].text, true, false, "管理员名字"},
                  {Text1[1].text, false, changing && ismask(Text1[1].text), "密码"},
                  {Text1[3].text, false, changing && ismask(Text1[3].text), "解屏密码"}};
    // The first field that fails ends the check and is the one named in the message. When
    // modifying with the login password still masked and "abc" as unlock password, the name and
    // "abc" are checked and the login password is skipped.
    for (const auto& f : fields) {
        if (f.kept) continue;
        const std::string why = untypable(f.isname ? f.text : typedpw(f.text), f.isname);
        if (!why.empty()) {
            untypable_ = std::string(f.what) + why + "，登录时无法输入！！！";
            return false;
        }
    }
    return true;
}

mangerdesk::outcome mangerdesk::add() {
    const std::string pw = typedpw(Text1[1].text);
    const std::string unlock = typedpw(Text1[3].text);
    // The passwords are tested after typedpw() has dropped mask characters, so a field holding
    // only the mask counts as empty here.
    if (Text1[0].text.empty() || pw.empty() || Combo1.text.empty() || unlock.empty()) return outcome::incomplete;
    if (!typable(false)) return outcome::untypable;
    // The transaction is opened before the rights and duplicate checks, so that they and the
    // insert belong together. Every early return below leaves without reaching commit().
    dbtxn txn(ctx_.db);
    dblink& l = link();
    if (!issenior(l, ctx_.shared.adminrow)) return outcome::denied;
    dbclose closer(l);
    l.opendb(byname, {dbvalue(Text1[0].text)});
    if (!l.myrec.eof()) return outcome::duplicate;
    l.myrec.addnew();
    l.myrec.set("名字", Text1[0].text);
    l.myrec.set("密码", hash_(pw));
    l.myrec.set("级别", Combo1.text);
    l.myrec.set("解屏密码", hash_(unlock));
    l.myrec.update();
    l.closedb();
    txn.commit();
    return outcome::added;
}

mangerdesk::outcome mangerdesk::modify() {
    if (!typable(true)) return outcome::untypable;
    dbtxn txn(ctx_.db);
    dblink& l = link();
    if (!issenior(l, ctx_.shared.adminrow)) return outcome::denied;
    const int senior = seniors(l);
    dbclose closer(l);
    l.opendb(byname, {dbvalue(txtselect[0].text)});
    if (l.myrec.eof()) return outcome::none;
    // The row number identifies the account from here on, because the name itself may be about to
    // change. It also keeps the account out of the duplicate search: saving row 5 under its
    // unchanged name finds no clash with itself.
    const long long row = l.myrec.rowid();
    l.closedb();
    // Two accounts of one name (case rule) could not be told apart at the login.
    l.opendb("select * from 管理员 where 名字 = ? and rowid <> ?", {dbvalue(Text1[0].text), dbvalue(row)});
    if (!l.myrec.eof()) return outcome::duplicate;
    l.closedb();
    l.opendb("select * from 管理员 where rowid = ?", {dbvalue(row)});
    if (l.myrec.eof()) return outcome::none;
    const bool was = l.myrec.text("级别") == senior_level;
    // Refuses only a change that would leave no senior: with a count of 1, lowering that account's
    // level stops here, while with 2 it goes through. Editing an ordinary account is never stopped
    // by this.
    if (was && senior == 1 && Combo1.text != senior_level) return outcome::lastsenior;
    l.myrec.set("名字", Text1[0].text);
    // A field that still shows the mask keeps what is stored; anything else,
    // the empty text included, is the new password.
    if (!ismask(Text1[1].text)) l.myrec.set("密码", hash_(typedpw(Text1[1].text)));
    l.myrec.set("级别", Combo1.text);
    if (!ismask(Text1[3].text)) l.myrec.set("解屏密码", hash_(typedpw(Text1[3].text)));
    l.myrec.update();
    l.closedb();
    txn.commit();
    return outcome::modified;
}

mangerdesk::outcome mangerdesk::remove() {
    dbtxn txn(ctx_.db);
    dblink& l = link();
    if (!issenior(l, ctx_.shared.adminrow)) return outcome::denied;
    const int senior = seniors(l);
    dbclose closer(l);
    l.opendb(byname, {dbvalue(txtselect[0].text)});
    if (l.myrec.eof()) return outcome::none;
    // Runs before the row is removed, while its values can still be read. The account is therefore
    // on screen for the message that follows, also when the deletion is refused as the last
    // senior.
    fill();
    if (l.myrec.text("级别") == senior_level && senior == 1) return outcome::lastsenior;
    l.myrec.remove();
    l.closedb();
    txn.commit();
    return outcome::deleted;
}

void mangerdesk::qd_click() {
    // The mode is read again here, as every commit does.
    const mode m = modeof(ctx_.shared.curop);
    outcome done = outcome::none;
    try {
        switch (m) {
            case mode::add:
                done = add();
                break;
            case mode::modify:
                done = modify();
                break;
            case mode::remove:
                done = remove();
                break;
            case mode::lookup:
            case mode::none:
                return;
        }
    } catch (const dberror& e) {
        failed(e, true);
        return;
    } catch (const std::exception&) {
        // Only the password hashing throws anything else (out of memory).
        ctx_.msg.show("密码无法加密，本次操作没有保存任何内容！！！", icon::information);
        return;
    }
    // Messages come only after the transaction has ended, so that no write
    // stays open while a message box waits.
    switch (done) {
        case outcome::none:
            // Modify and delete end here without a message when no account has the name in
            // `txtselect`.
            break;
        case outcome::incomplete:
            ctx_.msg.show("请输入完整！！！", icon::information);
            break;
        case outcome::duplicate:
            ctx_.msg.show("已经有此管理员！！！", icon::information);
            break;
        case outcome::untypable:
            // The text was set by typable() during this same click.
            ctx_.msg.show(untypable_, icon::information);
            break;
        case outcome::denied:
            ctx_.msg.show(norights, icon::information);
            break;
        case outcome::lastsenior:
            ctx_.msg.show("至少要保留一个高级管理员！！！", icon::information);
            break;
        case outcome::added:
            ctx_.msg.show("添加成功！！！", icon::information);
            // Emptied for the next account; after a modification the fields stay as they are.
            clearfields();
            break;
        case outcome::modified:
            ctx_.msg.show("修改成功！！！", icon::information);
            break;
        case outcome::deleted:
            // Shown while the fields still hold the deleted account.
            ctx_.msg.show("删除成功！！！", icon::information);
            clearfields();
            break;
    }
}

}  // namespace rentora
