// The catalogue's actions through its screen logic: searches by number, by
// name and by director into the grid rows, and an add and a modify of a film
// with five actors, each against the same statements on the raw engine.
#include <sqlcipher/sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "catalogue/cdmdesk.h"
#include "harness.h"
#include "shell/ports.h"
#include "store/demo.h"

namespace rentora::bench {

namespace {

constexpr int writeruns = 100;
const std::vector<std::string> fiveactors = {"演员一", "演员二", "演员三", "演员四", "演员五"};

// One open screen per bench database, made again at the warm-up run of each action.
struct screen {
    session shared;
    quietmsg msg;
    benchclock clock;
    nofolders folders;
    context ctx;
    cdmdesk logic;
    screen(store& db, const std::string& op) : ctx{db, shared, msg, clock, folders}, logic(ctx) {
        shared.curop = op;
        logic.load();
    }
};

std::unique_ptr<screen>& current() {
    static std::unique_ptr<screen> s;
    return s;
}

cdmdesk& opened(benchdb& b, int run, const std::string& op) {
    auto& s = current();
    if (run < 0 || !s || &s->ctx.db != &b.db || s->shared.curop != op) s = std::make_unique<screen>(b.db, op);
    return s->logic;
}

void expect(const std::string& what) {
    if (current()->msg.last != what) {
        std::fprintf(stderr, "catalogue bench: expected %s, got %s\n", what.c_str(), current()->msg.last.c_str());
        std::abort();
    }
    current()->msg.last.clear();
}

// Statements on the file outside any timed path: arranging and cleaning up.
void rawrun(benchdb& b, const char* sql, const std::vector<std::string>& texts = {}) {
    sqlite3* db = rawopen(b);
    rawexec(db, sql, texts);
    rawclose(db);
}

// Removes every bench film whose number starts with `prefix`, with its actors.
void cleanup(benchdb& b, const std::string& prefix) {
    const std::string upper = prefix + "\x7f";
    rawrun(b, "delete from 演员 where 影片编号 >= ? and 影片编号 < ?", {prefix, upper});
    rawrun(b, "delete from 影片资料 where 影片编号 >= ? and 影片编号 < ?", {prefix, upper});
}

std::string director(benchdb& b) {
    sqlite3* db = rawopen(b);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "select 导演 from 影片资料 where 影片编号 = ?", -1, &st, nullptr);
    const std::string number = demo_number(1);
    sqlite3_bind_text(st, 1, number.data(), static_cast<int>(number.size()), SQLITE_TRANSIENT);
    std::string name;
    if (sqlite3_step(st) == SQLITE_ROW) name = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    rawclose(db);
    return name;
}

void search(cdmdesk& s, const std::string& field, const std::string& value) {
    s.form.comsel.text = field;
    s.form.txtselect.text = value;
    s.search_click();
}

void typefilm(cdmdesk& s, const std::string& number, const std::string& name) {
    const std::vector<std::string> texts = {number, name, "导演", "1999", "120", "5", "30", "3", "基准用的影片"};
    for (int i = 0; i < 9; ++i) s.form.txtinfo[i].text = texts[i];
    s.form.Combo2.text = "剧情";
    s.form.Combo3.text = "DVD";
    s.form.Combo4.text = "国语";
    s.form.Combo1.items = fiveactors;
}

// The add's statements on one connection in one transaction, as the screen sends them.
void rawadd(sqlite3* db, const std::string& number, const std::string& name) {
    rawexec(db, "BEGIN IMMEDIATE");
    rawfirst(db, "select rowid, * from 影片资料 where 影片名称 = ?", {name});
    rawfirst(db, "select rowid, * from 影片资料 where 影片编号 = ?", {number});
    rawfirst(db, "select rowid, * from 影片资料");
    rawexec(db,
            "insert into 影片资料 (影片编号,影片名称,导演,发行年度,时间长度,出租价格,购买价格,总数,影片介绍,"
            "影片类型,影片格式,影片语言) values (?,?,?,?,?,?,?,?,?,?,?,?)",
            {number, name, "导演", "1999", "120", "5", "30", "3", "基准用的影片", "剧情", "DVD", "国语"});
    rawfirst(db, "select rowid, * from 演员");
    for (const auto& a : fiveactors) rawexec(db, "insert into 演员 (演员,影片编号) values (?,?)", {a, number});
    rawexec(db, "COMMIT");
}

void rawmodify(sqlite3* db, const std::string& number) {
    rawexec(db, "BEGIN IMMEDIATE");
    const std::string rowid = rawfirst(db, "select rowid, * from 影片资料 where 影片编号 = ?", {number});
    rawexec(db,
            "update 影片资料 set 影片编号=?,影片名称=?,时间长度=?,导演=?,发行年度=?,影片介绍=?,购买价格=?,"
            "影片类型=?,影片语言=?,影片格式=?,总数=?,出租价格=? where rowid=?",
            {number, "基准修改", "120", "导演", "1999", "基准用的影片", "30", "剧情", "国语", "DVD", "3", "5", rowid});
    rawfirst(db, "select rowid, * from 演员 where 影片编号 = ?", {number});
    rawexec(db, "delete from 演员 where 影片编号 = ?", {number});
    rawfirst(db, "select rowid, * from 演员");
    for (const auto& a : fiveactors) rawexec(db, "insert into 演员 (演员,影片编号) values (?,?)", {a, number});
    rawexec(db, "COMMIT");
}

void arrangemodify(benchdb& b, const std::string& number) {
    cleanup(b, number);
    rawrun(b, "insert into 影片资料 (影片编号, 影片名称) values (?, ?)", {number, number});
    for (int i = 0; i < 3; ++i) rawrun(b, "insert into 演员 values ('原演员', ?)", {number});
}

}  // namespace

void catalogue_actions(std::vector<action>& out) {
    // A film by its number or its name: the film row, then its actors.
    for (const char* field : {"影片编号", "影片名称"}) {
        const bool bynumber = std::string(field) == "影片编号";
        out.push_back({bynumber ? "cdm-search-number" : "cdm-search-name",
                       [field, bynumber](benchdb& b, int run) {
                           cdmdesk& s = opened(b, run, "光盘查询");
                           const int i = spread(b, run, 0);
                           search(s, field, bynumber ? demo_number(i) : demo_name(i));
                           if (s.form.txtinfo[0].text != demo_number(i)) std::abort();
                       },
                       [bynumber](benchdb& b, int run) {
                           const int i = spread(b, run, 1);
                           sqlite3* db = rawopen(b);
                           rawfirst(db,
                                    bynumber ? "select rowid, * from 影片资料 where 影片编号 = ?"
                                             : "select rowid, * from 影片资料 where 影片名称 = ?",
                                    {bynumber ? demo_number(i) : demo_name(i)});
                           rawclose(db);
                           db = rawopen(b);
                           rawexec(db, "select rowid, * from 演员 where 影片编号 = ?", {demo_number(i)});
                           rawclose(db);
                       }});
    }

    // Every film of one director into the grid: films / 100 of them, every
    // rowid found (the cells are read only when the grid paints them).
    static std::string who;
    action list{"cdm-search-list",
                [](benchdb& b, int run) {
                    if (run < 0) who = director(b);
                    cdmdesk& s = opened(b, run, "光盘查询");
                    search(s, "导演", who);
                    s.form.grid.findall();
                    if (s.form.grid.rows() != static_cast<std::size_t>(b.films / demo_directors)) std::abort();
                },
                [](benchdb& b, int run) {
                    if (run < 0) who = director(b);
                    sqlite3* db = rawopen(b);
                    rawfirst(db, "select rowid, * from 影片资料 where 导演 = ?", {who});
                    rawclose(db);
                    // The grid's own connection: its columns, the table's last rowid, the rowids.
                    db = rawopen(b);
                    sqlite3_stmt* st = nullptr;
                    sqlite3_prepare_v2(db, "select * from 影片资料 where 导演 = ?", -1, &st, nullptr);
                    sqlite3_finalize(st);
                    rawfirst(db, "select max(rowid) from 影片资料");
                    rawexec(db, "select rowid from 影片资料 where (导演 = ?) and rowid > 0 order by rowid", {who});
                    rawclose(db);
                }};
    list.runs = 50;
    list.grows = true;
    out.push_back(list);

    // A new film with five actors; each run adds another, and the last run
    // removes them all again.
    action add{"cdm-add",
               [](benchdb& b, int run) {
                   if (run < 0) cleanup(b, "BENCHADD");
                   cdmdesk& s = opened(b, run, "添加光盘");
                   typefilm(s, "BENCHADD" + std::to_string(run + 1), "基准影片" + std::to_string(run + 1));
                   s.qd_click();
                   expect("添加成功！！！");
                   if (run == writeruns - 1) cleanup(b, "BENCHADD");
               },
               [](benchdb& b, int run) {
                   if (run < 0) cleanup(b, "BENCHRAW");
                   sqlite3* db = rawopen(b);
                   rawadd(db, "BENCHRAW" + std::to_string(run + 1), "基准原始" + std::to_string(run + 1));
                   rawclose(db);
                   if (run == writeruns - 1) cleanup(b, "BENCHRAW");
               }};
    add.runs = writeruns;
    add.writes = true;
    out.push_back(add);

    // The same film written back with five actors, again and again.
    action modify{"cdm-modify",
                  [](benchdb& b, int run) {
                      if (run < 0) arrangemodify(b, "BENCHMOD");
                      cdmdesk& s = opened(b, run, "修改光盘");
                      typefilm(s, "BENCHMOD", "基准修改");
                      s.qd_click();
                      expect("修改成功！！！");
                      if (run == writeruns - 1) cleanup(b, "BENCHMOD");
                  },
                  [](benchdb& b, int run) {
                      if (run < 0) arrangemodify(b, "BENCHMOD");
                      sqlite3* db = rawopen(b);
                      rawmodify(db, "BENCHMOD");
                      rawclose(db);
                      if (run == writeruns - 1) cleanup(b, "BENCHMOD");
                  }};
    modify.runs = writeruns;
    modify.writes = true;
    out.push_back(modify);
}

}  // namespace rentora::bench
