#include "counter/counter.h"

#include <optional>

#include "counter/stock.h"
#include "counter/undo.h"
#include "data/dberror.h"
#include "data/dblink.h"
#include "data/passwords.h"
#include "data/rowlocks.h"
#include "data/store.h"
#include "shell/ports.h"

namespace rentora {

namespace {

constexpr const char* filmbyname = "select * from 影片资料 where 影片名称 = ?";
constexpr const char* filmbynumber = "select * from 影片资料 where 影片编号 = ?";
constexpr const char* filmshown = "select * from 影片资料 where 影片名称 = ? and 影片编号 = ?";
constexpr const char* nofilm = "没有此影片！！！";
constexpr const char* notlookedup = "请先查询影片！！！";
constexpr const char* badstock = "该影片的总数不是整数，无法更改库存！！！";
constexpr const char* filmgone = "归还光盘成功！！！\n此影片已不在光盘资料中，影片总数无法更改。";

struct filmcolumn {
    control& (counterform::*field)();
    const char* column;
};

// The film fields in the order the lookup fills them, with their columns.
constexpr filmcolumn filmcolumns[] = {
    {&counterform::number, "影片编号"}, {&counterform::title, "影片名称"},  {&counterform::director, "导演"},
    {&counterform::year, "发行年度"},   {&counterform::length, "时间长度"}, {&counterform::language, "影片语言"},
    {&counterform::genre, "影片类型"},  {&counterform::format, "影片格式"}, {&counterform::intro, "影片介绍"},
    {&counterform::stock, "总数"},
};

// A price column of the film row as the journal keeps it: a whole number, or
// Null when the film has none.
dbvalue price(const std::optional<std::string>& stored) {
    const auto n = shifted(stored, 0);
    return n ? dbvalue(*n) : dbvalue();
}

// The film, as it is at the moment of the action, for its journal line.
struct filmseen {
    std::string number;
    std::string name;
    dbvalue charged;
};

filmseen seen(const recordset& film, const char* pricecolumn) {
    return {film.text("影片编号"), film.text("影片名称"),
            pricecolumn != nullptr ? price(film.get(pricecolumn)) : dbvalue(0LL)};
}

// A film no longer in the catalogue, as the journal last saw it rented; a film
// rented before there was a journal goes by the name the clerk typed.
filmseen lastseen(context& ctx, const std::string& number, const std::string& typed) {
    const auto conn = ctx.db.transaction_connection();
    if (!conn) throw dberror(dberror::kind::misuse, "a journal lookup outside its action's transaction");
    dbstmt q(*conn,
             "select 影片名称 from 交易记录 where 影片编号 = ? and 交易类型 = '出租' order by 交易时间 desc limit 1",
             {dbvalue(number)});
    return {number, q.step() ? q.get(0).value_or(typed) : typed, dbvalue(0LL)};
}

// One line of the journal, on the connection of the action's transaction, so
// that it is kept exactly when the action is; gives what the line says.
counterdone journal(context& ctx, const char* action, const filmseen& film, const std::string& customer,
                    const std::optional<std::string>& dateout = std::nullopt) {
    const auto conn = ctx.db.transaction_connection();
    if (!conn) throw dberror(dberror::kind::misuse, "a journal line outside its action's transaction");
    const std::string moment = ctx.clock.moment();
    conn->send(
        "insert into 交易记录 (交易时间, 交易类型, 影片编号, 影片名称, 客户姓名, 金额, 管理员, 借盘时期) "
        "values (?, ?, ?, ?, ?, ?, ?, ?)",
        {dbvalue(moment), dbvalue(std::string(action)), dbvalue(film.number), dbvalue(film.name), dbvalue(customer),
         film.charged, dbvalue(ctx.shared.curadmin), dateout ? dbvalue(*dateout) : dbvalue()});
    claimlastline(*conn, ctx.shared.counter);
    const auto* charged = std::get_if<long long>(&film.charged);
    return {action,
            moment,
            ctx.shared.curadmin,
            film.number,
            film.name,
            customer,
            charged ? std::optional<long long>(*charged) : std::nullopt,
            dateout};
}

// The action's transaction with the film's rows locked before they are read:
// counters selling other films go on beside it, one selling the same film waits.
dbconn& lockedfilm(context& ctx, const std::string& name) {
    const auto conn = ctx.db.transaction_connection();
    if (!conn) throw dberror(dberror::kind::misuse, "a counter action outside its transaction");
    lock_films_named(*conn, name);
    return *conn;
}

}  // namespace

counterdesk::counterdesk(context& ctx, counterform& form, dblink& link) : ctx_(ctx), form_(form), link_(link) {}

// --- lookup ------------------------------------------------------------------

void counterdesk::search_click() {
    form_.clearfilm();
    std::string failure;
    if (!lookupfilm(failure)) {
        ctx_.msg.show(failure.empty() ? std::string(nofilm) : failure, icon::information);
        return;
    }
    lookupactors();
    lookuprental();
}

bool counterdesk::lookupfilm(std::string& failure, const std::string* number) {
    try {
        dbclose closer(link_);
        if (number != nullptr)
            link_.opendb(filmbynumber, {dbvalue(*number)});
        else
            link_.opendb(filmbyname, {dbvalue(form_.txtselect[0].text)});
        if (link_.myrec.eof()) return false;
        for (const auto& c : filmcolumns) (form_.*c.field)().text = link_.myrec.text(c.column);
        return true;
    } catch (const dberror& e) {
        // A film that cannot be read is told as one that is not there; a
        // server that cannot be reached is told as such, as every write tells it.
        form_.clearfilm();
        if (e.fromserver()) failure = describe(e);
        return false;
    }
}

void counterdesk::lookupactors() {
    try {
        dbclose closer(link_);
        link_.opendb("select * from 演员 where 影片编号 = ?", {dbvalue(form_.number().text)});
        for (; !link_.myrec.eof(); link_.myrec.movenext()) form_.lstinfo.items.push_back(link_.myrec.text("演员"));
    } catch (const dberror&) {
        // The lookup goes on without the actors rather than show half a list.
        form_.lstinfo.items.clear();
    }
}

void counterdesk::lookuprental() {
    try {
        dbclose closer(link_);
        link_.opendb("select * from 客户日志 where 客户姓名 = ? and 影片编号 = ?",
                     {dbvalue(form_.txtselect[1].text), dbvalue(form_.number().text)});
        if (!link_.myrec.eof()) form_.Text1.text = ctx_.clock.shortdate(link_.myrec.text("借盘时期"));
    } catch (const dberror&) {
        form_.Text1.text.clear();
    }
}

// --- sale, rental and return ---------------------------------------------------

std::optional<counterop> counterop_of(const std::string& caption) {
    if (caption == "销售光盘") return counterop::sale;
    if (caption == "出租光盘") return counterop::rental;
    if (caption == "归还光盘") return counterop::giveback;
    return std::nullopt;
}

void counterdesk::label1_click() {
    done_.reset();
    if (form_.txtselect[0].text.empty() || form_.txtselect[1].text.empty()) {
        ctx_.msg.show("请输入影片名称和会员名称！！！", icon::question);
        form_.focus = form_.txtselect[0].text.empty() ? 0 : 1;  // to the field still empty
        return;
    }
    // The caption, not curop, says which operation this is: curop may have been
    // changed by a screen opened since the tab was chosen.
    const std::string& caption = form_.Label1.text;
    const auto op = counterop_of(caption);
    if (!op) return;
    std::string outcome;
    // A server that undid the action for a clash of locks with another
    // counter's changed nothing: it is tried again, a few times at most.
    for (int attempt = 1;; ++attempt) {
        try {
            switch (*op) {
                case counterop::sale:
                    outcome = sell();
                    break;
                case counterop::rental:
                    outcome = rent();
                    break;
                case counterop::giveback:
                    outcome = giveback();
                    break;
            }
        } catch (const dberror& e) {
            if (lockclash(e) && attempt < 3) continue;
            outcome = caption + "失败，数据库没有任何改动。\n" + describe(e);
        }
        break;
    }
    ctx_.msg.show(outcome, icon::information);
    form_.focus = 0;  // the next disc is scanned at once
}

bool counterdesk::filmexists() {
    dbclose closer(link_);
    link_.opendb(filmbynumber, {dbvalue(form_.number().text)});
    return !link_.myrec.eof();
}

bool counterdesk::changestock(long long delta) {
    const auto stock = shifted(link_.myrec.get("总数"), delta);
    if (!stock) return false;
    link_.myrec.set("总数", *stock);
    link_.myrec.update();
    return true;
}

// Each operation below leaves by return before commit() on every refusal, so
// that nothing it may have written stays.

counterdesk::filmfound counterdesk::openshown() {
    const dbvalue name(form_.txtselect[0].text);
    if (!form_.number().text.empty()) {
        link_.opendb(filmshown, {name, dbvalue(form_.number().text)});
        if (!link_.myrec.eof()) return filmfound::shown;
        link_.closedb();
    }
    link_.opendb(filmbyname, {name});
    if (link_.myrec.eof()) return filmfound::none;
    link_.myrec.movenext();
    const bool several = !link_.myrec.eof();
    link_.closedb();
    if (several) return filmfound::several;
    link_.opendb(filmbyname, {name});
    return filmfound::byname;
}

std::string counterdesk::sell() {
    dbtxn txn(ctx_.db, writescope::rows);
    lockedfilm(ctx_, form_.txtselect[0].text);
    dbclose closer(link_);
    // A name that only one film has is sold by its name, as the clerk typed
    // it; of films that share a name (an import or the grid can make them),
    // only the one the lookup showed, never another of the same name.
    const filmfound found = openshown();
    if (found == filmfound::none) return nofilm;
    if (found == filmfound::several) return notlookedup;
    const filmseen film = seen(link_.myrec, "购买价格");
    if (!changestock(-1)) return badstock;
    link_.closedb();
    const counterdone line = journal(ctx_, "销售", film, form_.txtselect[1].text);
    txn.commit();
    done_ = line;
    return "销售光盘成功！！！";
}

std::string counterdesk::rent() {
    dbtxn txn(ctx_.db, writescope::rows);
    lockedfilm(ctx_, form_.txtselect[0].text);
    dbclose closer(link_);
    // The stock and the log row must name the same film, the one the lookup
    // showed, or one film loses a disc that another is said to be out.
    const filmfound found = openshown();
    if (found == filmfound::none) return nofilm;
    if (found != filmfound::shown) return notlookedup;
    const filmseen film = seen(link_.myrec, "出租价格");
    if (!changestock(-1)) return badstock;
    link_.closedb();

    link_.opendb("select * from 客户日志");
    link_.myrec.addnew();
    link_.myrec.set("客户姓名", form_.txtselect[1].text);
    link_.myrec.set("影片编号", form_.number().text);
    link_.myrec.set("借盘时期", ctx_.clock.today());
    link_.myrec.update();
    link_.closedb();
    counterdone line = journal(ctx_, "出租", film, form_.txtselect[1].text);
    txn.commit();
    line.dateout = ctx_.clock.today();
    done_ = line;
    return "出租光盘成功！！！";
}

std::string counterdesk::giveback() {
    dbtxn txn(ctx_.db, writescope::rows);
    // The rental is locked too: two counters taking back one disc at once
    // close it once and put the disc into stock once.
    lock_rentals(lockedfilm(ctx_, form_.txtselect[0].text), form_.txtselect[1].text, form_.number().text);
    dbclose closer(link_);
    // The film is checked before the rental is touched, so that a return that
    // cannot put the disc back into stock does not lose the rental either.
    const filmfound found = openshown();
    const bool named = found != filmfound::none;
    const bool agreeing = found == filmfound::shown;
    link_.closedb();
    // A film deleted from the catalogue can still be brought back: its rental
    // closes, and only the stock stays as it is.
    const bool gone = !agreeing && !form_.number().text.empty() && !filmexists();
    if (!gone && !named) return nofilm;
    if (!gone && !agreeing) return notlookedup;

    link_.opendb("select * from 客户日志 where 客户姓名 = ? and 影片编号 = ?",
                 {dbvalue(form_.txtselect[1].text), dbvalue(form_.number().text)});
    if (link_.myrec.eof()) return "此用户没租盘或已还盘！！！";
    const std::optional<std::string> dateout = link_.myrec.get("借盘时期");
    const std::string number = link_.myrec.text("影片编号");
    link_.myrec.remove();
    link_.closedb();
    if (gone) {
        const counterdone line =
            journal(ctx_, "归还", lastseen(ctx_, number, form_.txtselect[0].text), form_.txtselect[1].text, dateout);
        txn.commit();
        done_ = line;
        return filmgone;
    }

    if (openshown() != filmfound::shown) return notlookedup;
    const filmseen film = seen(link_.myrec, nullptr);
    if (!changestock(+1)) return badstock;
    link_.closedb();
    const counterdone line = journal(ctx_, "归还", film, form_.txtselect[1].text, dateout);
    txn.commit();
    done_ = line;
    return "归还光盘成功！！！";
}

}  // namespace rentora
