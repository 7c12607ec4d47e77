// The catalogue's writers of a film record: the film row of 影片资料 and the
// film's rows of 演员. The screen has checked the values before it calls them.
#include <string>

#include "catalogue/filmfields.h"
#include "data/dberror.h"
#include "store/dblink.h"

namespace rentora {

namespace {

constexpr const char* filmgroup = "光盘信息";
constexpr const char* actorgroup = "演员";

dbvalue fieldvalue(int i, const std::string& text) {
    if (!isnumberfield(i)) return text;
    long long n = 0;
    switch (checkwhole(text, &n)) {
        case wholecheck::ok:
            return n;
        case wholecheck::empty:
            return std::monostate();
        case wholecheck::notdigits:
        case wholecheck::toolarge:
        case wholecheck::toosmall:
            break;
    }
    // Reaching here is a caller's fault; refusing keeps text out of a number column.
    throw dberror(dberror::kind::misuse, std::string("not a whole number for ") + txtinfo_columns[i] + ": " + text);
}

// Writes the twelve columns of the film row that `rec` holds.
void writefilm(recordset& row, const filmrecord& rec) {
    for (int i = 0; i < static_cast<int>(rec.txtinfo.size()); ++i) {
        row.set(txtinfo_columns[i], fieldvalue(i, rec.txtinfo[i]));
    }
    row.set("影片类型", rec.genre);
    row.set("影片格式", rec.format);
    row.set("影片语言", rec.language);
}

void writeactors(dblink& link, const filmrecord& rec) {
    dbclose closer(link);
    link.opendb("select * from 演员");
    for (const auto& actor : rec.actors) {
        link.myrec.addnew();
        link.myrec.set("演员", actor);
        link.myrec.set("影片编号", rec.txtinfo[at(filmfield::number)]);
        link.myrec.update();
    }
}

}  // namespace

void dblink::add(const std::string& sele, const filmrecord& rec) {
    if (sele != filmgroup && sele != actorgroup) return;
    if (!inner_) inner_ = std::make_unique<dblink>(*store_);
    dblink& link = *inner_;
    if (sele == actorgroup) {
        writeactors(link, rec);
        return;
    }
    dbclose closer(link);
    link.opendb("select * from 影片资料");
    link.myrec.addnew();
    writefilm(link.myrec, rec);
    link.myrec.update();
}

bool dblink::modi(const std::string& sele, const filmrecord& rec) {
    if (sele != filmgroup && sele != actorgroup) return true;
    dblink link(*store_);
    if (sele == actorgroup) {
        {
            dbclose closer(link);
            link.opendb("select * from 演员 where 影片编号 = ?", {dbvalue(rec.txtinfo[at(filmfield::number)])});
            link.mycon.execute("delete from 演员 where 影片编号 = ?", {dbvalue(rec.txtinfo[at(filmfield::number)])});
        }
        writeactors(link, rec);
        return true;
    }
    dbclose closer(link);
    link.opendb("select * from 影片资料 where 影片编号 = ?", {dbvalue(rec.txtinfo[at(filmfield::number)])});
    if (link.myrec.eof()) return false;
    writefilm(link.myrec, rec);
    link.myrec.update();
    return true;
}

}  // namespace rentora
