#include <sqlcipher/sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

#include "counter/counter.h"
#include "harness.h"
#include "shell/ports.h"
#include "store/dblink.h"
#include "store/demo.h"

namespace rentora::bench {

namespace {

// One click at the counter, through the program's own code; gives the message.
struct desk {
    session shared;
    quietmsg msg;
    benchclock clock;
    nofolders folders;
    context ctx;
    counterform form;
    dblink link;
    counterdesk counter;

    explicit desk(store& s) : ctx{s, shared, msg, clock, folders}, link(s), counter(ctx, form, link) {}
};

// The counter screen's desk lives as long as the screen: made once per file.
desk& deskof(store& s) {
    static std::map<store*, std::unique_ptr<desk>> desks;
    auto& d = desks[&s];
    if (!d) d = std::make_unique<desk>(s);
    return *d;
}

// A statement of a floor: text or whole-number values, stepped once as the
// program's cursor does, every column of that row read.
struct rawrow {
    bool found = false;
    long long rowid = 0;
    long long stock = 0;  // the column asked for, as a number
};

using rawvalue = std::variant<std::string, long long>;

rawrow rawfirst(sqlite3* db, const char* sql, const std::vector<rawvalue>& values, int column = -1) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "floor: %s: %s\n", sql, sqlite3_errmsg(db));
        std::abort();
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        const int at = static_cast<int>(i) + 1;
        if (const auto* s = std::get_if<std::string>(&values[i])) {
            sqlite3_bind_text(st, at, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_int64(st, at, std::get<long long>(values[i]));
        }
    }
    rawrow row;
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        row.found = true;
        for (int c = 0; c < sqlite3_column_count(st); ++c) sqlite3_column_text(st, c);
        row.rowid = sqlite3_column_int64(st, 0);
        if (column >= 0) row.stock = sqlite3_column_int64(st, column);
    } else if (rc != SQLITE_DONE) {
        std::fprintf(stderr, "floor: %s: %s\n", sql, sqlite3_errmsg(db));
        std::abort();
    }
    sqlite3_finalize(st);
    return row;
}

constexpr const char* filmbyname = "select rowid, * from 影片资料 where 影片名称 = ?";
constexpr const char* rentalbykey = "select rowid, * from 客户日志 where 客户姓名 = ? and 影片编号 = ?";
constexpr const char* setstock = "update \"影片资料\" set \"总数\"=? where rowid=?";
constexpr int stockcolumn = 11;  // 总数, after the rowid
constexpr const char* customer = "测速客户";

// The member who holds the demo rental of film k.
std::string holder(const benchdb& b, int k) { return demo_member(1 + k % b.members); }

void expect(const std::string& shown, const char* wanted) {
    if (shown == wanted) return;
    std::fprintf(stderr, "bench: counter said \"%s\", not \"%s\"\n", shown.c_str(), wanted);
    std::abort();
}

void click(benchdb& b, const char* op, int film, const std::string& who, const char* wanted) {
    desk d(b.db);
    d.form.Label1.text = op;
    d.form.txtselect = {control{demo_name(film)}, control{who}};
    d.form.txtinfo[0].text = demo_number(film);
    d.counter.label1_click();
    expect(d.msg.last, wanted);
}

// The journal line that each action writes in its own transaction.
void rawjournal(sqlite3* db, const char* kind, int k, long long charged, const char* dateout) {
    rawfirst(db,
             "insert into 交易记录 (交易时间, 交易类型, 影片编号, 影片名称, 客户姓名, 金额, 管理员, 借盘时期) "
             "values (?, ?, ?, ?, ?, ?, ?, nullif(?, ''))",
             {std::string("2026-12-22T10:00:00"), std::string(kind), demo_number(k), demo_name(k),
              std::string(customer), charged, std::string(), std::string(dateout)});
}

void rawsale(sqlite3* db, const std::string& name, long long delta) {
    const rawrow film = rawfirst(db, filmbyname, {name}, stockcolumn);
    rawfirst(db, setstock, {film.stock + delta, film.rowid});
}

// The lookup's three statements on one connection.
void rawlookup(sqlite3* db, const benchdb& b, int k) {
    const std::string number = demo_number(k);
    rawexec(db, filmbyname, {demo_name(k)});
    rawexec(db, "select rowid, * from 演员 where 影片编号 = ?", {number});
    rawexec(db, rentalbykey, {holder(b, k), number});
}

}  // namespace

void counter_actions(std::vector<action>& out) {
    const int runs = 200;
    // The lookup: the film by name, its actors, this customer's open rental,
    // each statement on a connection taken from those kept open.
    action lookup{"counter-lookup",
                  [](benchdb& b, int run) {
                      const int k = spread(b, run, 0);
                      desk& d = deskof(b.db);
                      d.form.txtselect = {control{demo_name(k)}, control{holder(b, k)}};
                      d.counter.search_click();
                      if (run < 0 && (d.form.lstinfo.items.size() != 3 || d.form.Text1.text.empty())) {
                          std::fprintf(stderr, "bench: the lookup did not find film %d with its rental\n", k);
                          std::abort();
                      }
                  },
                  [](benchdb& b, int run) {
                      const int k = spread(b, run, 1);
                      const std::string number = demo_number(k);
                      sqlite3* db = rawopen(b);
                      rawexec(db, filmbyname, {demo_name(k)});
                      rawclose(db);
                      db = rawopen(b);
                      rawexec(db, "select rowid, * from 演员 where 影片编号 = ?", {number});
                      rawclose(db);
                      db = rawopen(b);
                      rawexec(db, rentalbykey, {holder(b, k), number});
                      rawclose(db);
                  },
                  runs};
    // Beside it, what the three opens of each lookup cost when the file was
    // opened for every statement.
    lookup.physical = {{"three_opens", [](benchdb& b, int run) {
                            for (int i = 0; i < 3; ++i) {
                                sqlite3* db = freshopen(b);
                                if (i == 0) rawlookup(db, b, spread(b, run, 1));
                                freshclose(db);
                            }
                        }}};
    out.push_back(lookup);
    // The sale: the stock minus 1 and its journal line, one transaction.
    action sale{"counter-sale",
                [](benchdb& b, int run) { click(b, "销售光盘", spread(b, run, 0), customer, "销售光盘成功！！！"); },
                [](benchdb& b, int run) {
                    const int k = spread(b, run, 1);
                    sqlite3* db = rawopen(b);
                    rawexec(db, "BEGIN IMMEDIATE");
                    rawsale(db, demo_name(k), -1);
                    rawjournal(db, "销售", k, 30, "");
                    rawexec(db, "COMMIT");
                    rawclose(db);
                },
                runs};
    sale.writes = true;
    sale.physical = {{"kept_open", [](benchdb& b, int run) {
                          const int k = spread(b, run, 1);
                          sqlite3* db = keptopen(b);
                          rawexec(db, "BEGIN IMMEDIATE");
                          rawsale(db, demo_name(k), -1);
                          rawjournal(db, "销售", k, 30, "");
                          rawexec(db, "COMMIT");
                      }}};
    out.push_back(sale);
    // The rental: the stock minus 1, a new log row and a journal line, one transaction; the
    // open of the whole log reads its first row only.
    action rental{"counter-rental",
                  [](benchdb& b, int run) { click(b, "出租光盘", spread(b, run, 0), customer, "出租光盘成功！！！"); },
                  [](benchdb& b, int run) {
                      const int k = spread(b, run, 1);
                      sqlite3* db = rawopen(b);
                      rawexec(db, "BEGIN IMMEDIATE");
                      rawsale(db, demo_name(k), -1);
                      rawfirst(db, "select rowid, * from 客户日志", {});
                      rawfirst(db, "insert into \"客户日志\" (\"客户姓名\",\"影片编号\",\"借盘时期\") values (?,?,?)",
                               {std::string(customer), demo_number(k), std::string("2026-12-22")});
                      rawjournal(db, "出租", k, 5, "");
                      rawexec(db, "COMMIT");
                      rawclose(db);
                  },
                  runs};
    rental.writes = true;
    out.push_back(rental);
    // The return of a film's demo rental by its member: the film checked, the
    // log row deleted, the stock plus 1, a journal line, one transaction. Each run returns
    // another film, so every run finds its rental.
    action back{"counter-return",
                [](benchdb& b, int run) {
                    const int k = spread(b, run, 0);
                    click(b, "归还光盘", k, holder(b, k), "归还光盘成功！！！");
                },
                [](benchdb& b, int run) {
                    const int k = spread(b, run, 1);
                    sqlite3* db = rawopen(b);
                    rawexec(db, "BEGIN IMMEDIATE");
                    rawfirst(db, filmbyname, {demo_name(k)});
                    const rawrow rental = rawfirst(db, rentalbykey, {holder(b, k), demo_number(k)});
                    if (!rental.found) std::abort();
                    rawfirst(db, "delete from \"客户日志\" where rowid=?", {rental.rowid});
                    rawsale(db, demo_name(k), +1);
                    rawjournal(db, "归还", k, 0, "2026-12-01");
                    rawexec(db, "COMMIT");
                    rawclose(db);
                },
                runs};
    back.writes = true;
    out.push_back(back);
}

}  // namespace rentora::bench
