/*
 * Drives the member form for one of four operations, chosen by the text in `ctx_.shared.curop`.
 * `load` sets the controls up for it, `search_click` fills the five fields from a stored row, and
 * `qd_click` checks the fields and runs `add`, `modify` or `remove`. Those three each hold their
 * own transaction and report through an `outcome`, which `qd_click` turns into messages. All
 * database work shares one link, so each query must be closed before the next user opens its own.
 */
#include "members/userdesk.h"

#include "data/dberror.h"
#include "members/membernumber.h"
#include "shell/ports.h"
#include "store/dblink.h"
#include "store/store.h"

namespace rentora {

namespace {

constexpr const char* caption_add = "       添加";
constexpr const char* caption_modify = "       修改";
constexpr const char* caption_remove = "       删除";

// The five fields and the columns they hold, in screen order.
constexpr const char* columns[5] = {"客户号", "客户姓名", "电话", "OICQ", "Email"};

void writefields(recordset& rec, const userform& form) {
    for (int i = 0; i < 5; ++i) rec.set(columns[i], form.Text1[i].text);
}

}  // namespace

// The match is exact; any other text, the empty one included, gives `none`, on which `load` and
// `qd_click` do nothing.
usermode usermodeof(const std::string& curop) {
    if (curop == "添加新会员") return usermode::add;
    if (curop == "修改会员") return usermode::modify;
    if (curop == "删除会员") return usermode::remove;
    if (curop == "查询会员") return usermode::lookup;
    return usermode::none;
}

userdesk::userdesk(context& ctx) : ctx_(ctx) {}

userdesk::~userdesk() = default;

// Made on first use and then kept, so a desk that never touches the database makes no link.
dblink& userdesk::link() {
    if (!link_) link_ = std::make_unique<dblink>(ctx_.db);
    return *link_;
}

void userdesk::load() {
    const usermode mode = usermodeof(ctx_.shared.curop);
    if (mode == usermode::none) return;  // every control keeps its design state

    auto searchable = [this](bool open) {
        const bool locked = !open;
        const std::uint32_t back = open ? colour::white : colour::menu;
        form_.txtselect.locked = form_.comsel.locked = locked;
        form_.txtselect.back = form_.comsel.back = back;
    };
    auto shade = [this](bool shaded) {
        for (auto& t : form_.Text1) t.back = shaded ? colour::menu : colour::window;
    };
    switch (mode) {
        case usermode::add:
            form_.qd.text = caption_add;
            searchable(false);
            shade(false);
            break;
        case usermode::modify:
            form_.qd.text = caption_modify;
            searchable(true);
            shade(false);
            break;
        case usermode::remove:
            form_.qd.text = caption_remove;
            searchable(true);
            shade(true);
            break;
        case usermode::lookup:
            searchable(true);
            shade(true);
            // A lookup has nothing to confirm; `qd_click` also returns at once in this mode.
            form_.qd.visible = false;
            break;
        case usermode::none:
            break;
    }
    if (mode != usermode::add) return;
    try {
        // Only a proposal: after a last number of 099 it is 100. It is read outside the
        // transaction that later inserts the row, so `add` checks the number again.
        form_.Text1[0].text = suggest_number(link());
    } catch (const dberror& e) {
        // The screen opens all the same; the number is then typed by hand.
        ctx_.msg.show(describe(e), icon::information);
    }
}

void userdesk::search_click() {
    // Cleared before anything can fail, so that a search without a result does not leave the
    // previous member in the fields that modify and remove act on.
    form_.clearfields();
    const std::string& column = form_.comsel.text;
    // A column name cannot be bound as a parameter and goes into the SQL text, so only these two
    // are let through.
    if (column != "客户姓名" && column != "客户号") {
        ctx_.msg.show("没有此用户！！！", icon::information);
        return;
    }
    try {
        dblink& l = link();
        dbclose closer(l);
        l.opendb("select * from 客户 where " + quoteid(column) + " = ?", {form_.txtselect.text});
        if (l.myrec.eof()) {
            l.closedb();
            ctx_.msg.show("没有此用户！！！", icon::information);
            return;
        }
        // Several members can share a name, since `modify` does not check for it; the first row
        // found is shown.
        for (int i = 0; i < 5; ++i) form_.Text1[i].text = l.myrec.text(columns[i]);
    } catch (const dberror& e) {
        ctx_.msg.show(describe(e), icon::information);
    }
}

void userdesk::qd_click() {
    const usermode mode = usermodeof(ctx_.shared.curop);
    if (mode == usermode::none || mode == usermode::lookup) return;
    if (mode == usermode::add && (form_.Text1[0].text.empty() || form_.Text1[1].text.empty())) {
        ctx_.msg.show("请输入会员号或姓名！！！", icon::question);
        return;
    }
    // Modify and remove find their row by the number alone, so without one there is nothing to do.
    if (mode != usermode::add && form_.Text1[0].text.empty()) return;

    outcome result = outcome::done;
    try {
        if (mode == usermode::add)
            result = add();
        else if (mode == usermode::modify)
            result = modify();
        else
            result = remove();
    } catch (const dberror& e) {
        // The stack has unwound by now, so the transaction object is gone before the message box
        // opens.
        failed(e);
        return;
    }
    // The messages come after the transaction has ended, so that no write lock
    // is held while a message box waits for the user.
    switch (result) {
        case outcome::nameexists:
            ctx_.msg.show("此用户已注册！！！", icon::information);
            return;
        case outcome::numberexists:
            ctx_.msg.show("此会员号已存在！！！", icon::information);
            return;
        case outcome::notfound:
            // A modify that finds no row ends without a message.
            if (mode == usermode::remove) ctx_.msg.show("没有此用户！！！", icon::information);
            return;
        case outcome::done:
            break;
    }
    if (mode == usermode::add) {
        ctx_.msg.show("用户注册成功！！！", icon::information);
        form_.clearfields();
    } else if (mode == usermode::modify) {
        ctx_.msg.show("用户修改成功！！！", icon::information);
    } else {
        ctx_.msg.show("会员删除成功！！！", icon::information);
        form_.clearfields();
    }
}

// The name is checked before the number, so when both are taken the name is the one reported.
// `closer` is declared after `txn` and so is destroyed first on every way out, the early returns
// without a commit included.
userdesk::outcome userdesk::add() {
    dbtxn txn(ctx_.db);
    dblink& l = link();
    dbclose closer(l);
    l.opendb("select * from 客户 where 客户姓名 = ?", {form_.Text1[1].text});
    if (!l.myrec.eof()) return outcome::nameexists;
    l.closedb();
    // Member numbers are unique, so a number already on file is refused too.
    l.opendb("select * from 客户 where 客户号 = ?", {form_.Text1[0].text});
    if (!l.myrec.eof()) return outcome::numberexists;
    // The number query came back empty; its recordset takes the new row.
    l.myrec.addnew();
    writefields(l.myrec, form_);
    l.myrec.update();
    // Closed by hand because `closer` would act only after the commit.
    l.closedb();
    txn.commit();
    return outcome::done;
}

userdesk::outcome userdesk::modify() {
    // The row is found by its number and that number is written back, so a
    // modify never gives a member another member's number.
    dbtxn txn(ctx_.db);
    dblink& l = link();
    dbclose closer(l);
    l.opendb("select * from 客户 where 客户号 = ?", {form_.Text1[0].text});
    if (l.myrec.eof()) return outcome::notfound;
    // Without `addnew`, the values go into the row the query found.
    writefields(l.myrec, form_);
    l.myrec.update();
    l.closedb();
    txn.commit();
    return outcome::done;
}

userdesk::outcome userdesk::remove() {
    dbtxn txn(ctx_.db);
    dblink& l = link();
    dbclose closer(l);
    l.opendb("select * from 客户 where 客户号 = ?", {form_.Text1[0].text});
    if (l.myrec.eof()) return outcome::notfound;
    // Only the number decides which row goes; what the other four fields show is not compared.
    l.myrec.remove();
    l.closedb();
    txn.commit();
    return outcome::done;
}

void userdesk::failed(const dberror& e) {
    ctx_.msg.show("操作没有完成，会员资料没有任何改动！！！\n" + describe(e), icon::information);
}

// Indexes 0, 2 and 3 are 客户号, 电话 and OICQ, which take digits only; name and Email take any key.
bool userdesk::text1_keypress(int index, char32_t key) {
    if (index != 0 && index != 2 && index != 3) return true;
    if (isdigitkey(key)) return true;
    ctx_.msg.show("请输入数字！！！", icon::information);
    return false;
}

void userdesk::label2_click() { closed_ = true; }

}  // namespace rentora
