// The commit button qd: add, modify or delete the film in the fields, each
// as one transaction, so that a failure leaves the database as it was.
#include "catalogue/cdmdesk.h"

#include "data/dberror.h"
#include "store/dblink.h"
#include "store/store.h"

namespace rentora {

namespace {

constexpr const char* duplicatenumber = "已经有这个影片编号了！！！";

const char* verb(cdmmode mode) {
    if (mode == cdmmode::add) return "添加";
    if (mode == cdmmode::modify) return "修改";
    return "删除";
}

}  // namespace

void cdmdesk::qd_click() {
    const auto mode = cdmmode_of(ctx_.shared.curop);
    if (!mode || mode == cdmmode::query) return;
    if (form.number().text.empty()) return;
    outcome o;
    try {
        if (mode == cdmmode::add)
            o = commitadd();
        else if (mode == cdmmode::modify)
            o = commitmodify();
        else
            o = commitdelete();
    } catch (const dberror& e) {
        // The film number is unique in the store as well; its refusal reads as ours.
        if (mode != cdmmode::remove && e.what_kind() == dberror::kind::duplicate)
            o = {duplicatenumber, icon::question};
        else
            o = {std::string(verb(*mode)) + "失败，数据库没有任何改动。\n" + describe(e), icon::information};
    }
    show(o);
}

filmrecord cdmdesk::record() const {
    filmrecord rec;
    for (std::size_t i = 0; i < rec.txtinfo.size(); ++i) rec.txtinfo[i] = form.txtinfo[i].text;
    rec.genre = form.Combo2.text;
    rec.format = form.Combo3.text;
    rec.language = form.Combo4.text;
    rec.actors = form.Combo1.items;
    return rec;
}

// The whole-number fields must hold whole numbers that fit the store's 32-bit columns;
// text pasted into them is refused here, as typed characters are at the key.
cdmdesk::outcome cdmdesk::checknumbers(bool add) const {
    for (filmfield f : number_fields) {
        const std::string label = txtinfo_labels[at(f)];
        switch (checkwhole(form.field(f).text)) {
            case wholecheck::ok:
                break;
            case wholecheck::empty:
                if (add) return {"对不起这里的每个选项你都要填写！！！", icon::question};
                break;  // stored as no value
            case wholecheck::notdigits:
                return {label + "只能填写数字！！！", icon::question};
            case wholecheck::toolarge:
                return {label + "的数字太大了，不能超过 2147483647！！！", icon::question};
            case wholecheck::toosmall:
                return {label + "的数字太小了，不能小于 -2147483648！！！", icon::question};
        }
    }
    return {};
}

cdmdesk::outcome cdmdesk::commitadd() {
    for (const auto& t : form.txtinfo) {
        if (t.text.empty()) return {"对不起这里的每个选项你都要填写！！！", icon::question};
    }
    if (auto refused = checknumbers(true); !refused.text.empty()) return refused;
    const filmrecord rec = record();
    {
        dbtxn txn(ctx_.db);
        struct uniquerule {
            const char* sql;
            filmfield field;
            const char* refusal;
        };
        const uniquerule rules[] = {
            {"select * from 影片资料 where 影片名称 = ?", filmfield::title, "已经有这部影片了！！！"},
            {"select * from 影片资料 where 影片编号 = ?", filmfield::number, duplicatenumber},
        };
        for (const auto& r : rules) {
            dbclose closer(link());
            link().opendb(r.sql, {dbvalue(rec.txtinfo[at(r.field)])});
            if (!link().myrec.eof()) return {r.refusal, icon::question};
        }
        link().add("光盘信息", rec);
        link().add("演员", rec);
        txn.commit();
    }
    // The two prices stay for the next film.
    for (control* c :
         {&form.number(), &form.title(), &form.director(), &form.year(), &form.length(), &form.stock(), &form.intro()})
        c->text.clear();
    form.Combo1.text.clear();
    form.Combo1.items.clear();
    form.Combo1.selected = -1;
    form.Combo2.text.clear();
    form.Combo3.text.clear();
    form.Combo4.text.clear();
    return {"添加成功！！！", icon::information};
}

cdmdesk::outcome cdmdesk::commitmodify() {
    if (auto refused = checknumbers(false); !refused.text.empty()) return refused;
    const filmrecord rec = record();
    dbtxn txn(ctx_.db);
    // Without a film of that number the actor rows would belong to no film.
    if (!link().modi("光盘信息", rec)) return {"无此盘！！！", icon::question};
    link().modi("演员", rec);
    txn.commit();
    return {"修改成功！！！", icon::information};
}

cdmdesk::outcome cdmdesk::commitdelete() {
    {
        // The film and its actors go by the one number, so that a second film of
        // the same name keeps its row and this film leaves no actors behind.
        const dbparams number = {dbvalue(form.number().text)};
        dbtxn txn(ctx_.db);
        {
            dbclose closer(link());
            link().opendb("select * from 影片资料 where 影片编号 = ?", number);
            if (link().myrec.eof()) return {"无此盘！！！", icon::question};
            link().myrec.remove();
            link().mycon.execute("delete from 演员 where 影片编号 = ?", number);
        }
        txn.commit();
    }
    for (auto& t : form.txtinfo) t.text.clear();
    for (listcontrol* c : {&form.Combo1, &form.Combo2, &form.Combo3, &form.Combo4}) c->text.clear();
    form.comsel.text.clear();
    form.txtselect.text.clear();
    form.lstinfo.items.clear();
    form.lstinfo.selected = -1;
    return {"此光盘记录已删除！！！", icon::information};
}

}  // namespace rentora
