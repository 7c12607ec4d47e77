#include "basicdata/setffdesk.h"

#include <string>

#include "basicdata/price.h"
#include "data/dberror.h"
#include "shell/access.h"
#include "shell/ports.h"
#include "store/dblink.h"
#include "store/store.h"

namespace rentora {

namespace {

constexpr const char* prices[2] = {"购买价格", "出租价格"};
constexpr const char* savefailed = "基本数据保存失败，数据库中的数据保持原样！！！\n";
constexpr const char* discard = "要放弃所做的修改并关闭此窗口吗？\n选“否”保留修改，可以再次保存。";

}  // namespace

setffdesk::setffdesk(context& ctx) : ctx_(ctx) {}

setffdesk::~setffdesk() = default;

dblink& setffdesk::link() {
    if (!link_) link_ = std::make_unique<dblink>(ctx_.db);
    return *link_;
}

namespace {

// The column of a row read by tablerows (the row id comes first) of that name.
int columnof(const dbstmt& q, std::string_view column) {
    for (int i = 1; i < q.columns(); ++i) {
        if (q.name(i) == column) return i;
    }
    throw dberror(dberror::kind::misuse, "no column " + std::string(column));
}

}  // namespace

// The four tables are read on one connection, one after the other: the
// screen only shows them, so a link (and a connection taken and given back)
// for each would be four where one does.
void setffdesk::load() {
    setffform loaded;
    try {
        std::shared_ptr<dbconn> conn = ctx_.db.transaction_connection();
        if (!conn) conn = ctx_.db.connect();
        for (int i = 0; i < 3; ++i) {
            const std::string table = tables[i];
            dbstmt q(conn->tablerows(table, "", {}));
            const int at = columnof(q, table);
            while (q.step()) {
                if (auto v = q.get(at)) loaded.Combo1[i].items.push_back(std::move(*v));
            }
        }
        dbstmt q(conn->tablerows("自定义", "", {}));
        const int at[2] = {columnof(q, prices[0]), columnof(q, prices[1])};
        if (q.step()) {
            for (int i = 0; i < 2; ++i) loaded.Text1[i].text = q.get(at[i]).value_or("");
        }
    } catch (const dberror& e) {
        ctx_.msg.show("基本数据读取失败，无法设置！！！\n" + describe(e), icon::information);
        closed_ = true;
        return;
    }
    form_ = std::move(loaded);
}

void setffdesk::combo1_keypress(int list, char32_t key) {
    if (key != 13) return;
    auto& c = form_.Combo1[list];
    c.items.push_back(c.text);
    c.text.clear();
}

void setffdesk::combo1_click(int list, int entry) {
    auto& c = form_.Combo1[list];
    c.selected = entry >= 0 && entry < static_cast<int>(c.items.size()) ? entry : -1;
    lastlist_ = list;
}

void setffdesk::del_click() {
    if (lastlist_ < 0) return;
    auto& c = form_.Combo1[lastlist_];
    if (c.selected < 0 || c.selected >= static_cast<int>(c.items.size())) return;
    c.items.erase(c.items.begin() + c.selected);
    c.selected = -1;
}

void setffdesk::qd_click() {
    bool allowed = false;
    try {
        dbtxn txn(ctx_.db);
        dblink& l = link();
        // The level may have changed since the menu opened this screen; it is
        // read in the transaction that writes, so no demotion slips between.
        allowed = issenior(l, ctx_.shared.adminrow);
        if (allowed) {
            save(l);
            txn.commit();
        }
    } catch (const dberror& e) {
        // A failure that lasts (a read-only file, a full disc) must not keep the
        // user on this screen: the edits may be given up; "no" keeps them for
        // another try.
        closed_ = ctx_.msg.ask(std::string(savefailed) + describe(e) + "\n\n" + discard);
        return;
    }
    if (!allowed) ctx_.msg.show(norights, icon::information);
    closed_ = true;
}

void setffdesk::save(dblink& l) {
    dbclose closer(l);
    l.opendb("select * from 自定义");
    if (!l.myrec.eof()) {
        for (int i = 0; i < 2; ++i) {
            if (const auto price = toprice(form_.Text1[i].text)) l.myrec.set(prices[i], static_cast<long long>(*price));
        }
        l.myrec.update();
    }
    l.closedb();
    for (int i = 0; i < 3; ++i) {
        const std::string table = tables[i];
        l.opendb("select * from " + table);
        l.mycon.execute("delete from " + quoteid(table));
        for (const auto& entry : form_.Combo1[i].items) {
            l.myrec.addnew();
            l.myrec.set(table, entry);
            l.myrec.update();
        }
        l.closedb();
    }
}

}  // namespace rentora
