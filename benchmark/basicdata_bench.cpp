/*
 * Measures opening the basic data screen and saving it, each against the same work in raw SQL.
 * Both actions need the three list tables to hold known entries, so the program's warm-up run,
 * numbered -1, arranges them and the floor's last run puts the old ones back. That relies on the
 * bench running the program's body first in the warm-up and the floor's last in the final run.
 * Results are checked as they are made, and a wrong one aborts the bench, so no time is printed
 * for work that failed.
 */
#include <sqlcipher/sqlite3.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "basicdata/setffdesk.h"
#include "data/dbconn.h"
#include "harness.h"
#include "shell/ports.h"
#include "store/store.h"

namespace rentora::bench {

namespace {

void fail(const char* action, const std::string& why) {
    std::fprintf(stderr, "bench %s: %s\n", action, why.c_str());
    std::abort();
}

// Members are built in the order declared: ctx takes the ones above it and screen takes ctx, so
// keep that order. Each run makes a new one, which puts the constructor's connection and
// administrator lookup inside the measured time.
struct basicscreen {
    session shared;
    quietmsg msg;
    benchclock clock;
    nofolders folders;
    context ctx;
    setffdesk screen;

    // The save is a senior administrator's: the bench's shop has one, logged in.
    explicit basicscreen(store& s) : ctx{s, shared, msg, clock, folders}, screen(ctx) {
        auto conn = s.connect();
        dbstmt senior(*conn, "select rowid, 名字 from 管理员 where 级别 = ? order by rowid",
                      {dbvalue(std::string("高级管理员"))});
        if (!senior.step()) fail("basicdata", "no senior administrator in the bench's file");
        shared.adminrow = senior.integer(0);
        shared.curadmin = senior.get(1).value_or("");
    }
};

using lists = std::array<std::vector<std::string>, 3>;
constexpr int entries = 100;

// Built once, on the first call, which arrange makes in the untimed warm-up. The index is the
// table's: list 0 runs from 类型1 to 类型100.
const lists& benchlists() {
    static const lists l = [] {
        lists out;
        const char* prefix[3] = {"类型", "格式", "语言"};
        for (int i = 0; i < 3; ++i) {
            for (int n = 1; n <= entries; ++n) out[i].push_back(prefix[i] + std::to_string(n));
        }
        return out;
    }();
    return l;
}

// Rowid order gives back the order rawwrite inserted, which arrange's comparison depends on. A
// null entry becomes an empty string.
std::vector<std::string> rawcolumn(sqlite3* db, const std::string& table) {
    std::vector<std::string> out;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, ("select * from " + table + " order by rowid").c_str(), -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        out.emplace_back(t != nullptr ? t : "");
    }
    sqlite3_finalize(st);
    return out;
}

// One transaction covers all three tables, so they change together or not at all. It must be
// committed before rawclose, which aborts on a connection with a transaction still open.
void rawwrite(benchdb& b, const lists& l) {
    sqlite3* db = rawopen(b);
    rawexec(db, "BEGIN IMMEDIATE");
    for (int i = 0; i < 3; ++i) {
        const std::string table = setffdesk::tables[i];
        rawexec(db, ("delete from " + table).c_str());
        for (const auto& e : l[i]) rawexec(db, ("insert into " + table + " values (?)").c_str(), {e});
    }
    rawexec(db, "COMMIT");
    rawclose(db);
}

// The bench file is shared by every action, so the lists it holds outside
// these two actions are put back once they are done.
std::map<std::string, lists> kept;

// Lists that already match leave nothing in kept, and putback then does nothing. emplace never
// replaces an entry, so the first lists saved for a file are the ones that return.
void arrange(benchdb& b) {
    sqlite3* db = rawopen(b);
    lists now;
    for (int i = 0; i < 3; ++i) now[i] = rawcolumn(db, setffdesk::tables[i]);
    rawclose(db);
    if (now == benchlists()) return;
    kept.emplace(b.db.file().string(), now);
    rawwrite(b, benchlists());
}

// Acts only on the last run, 199 of 0 to 199. Erasing the entry lets the next action's arrange
// save afresh.
void putback(benchdb& b, int run, int runs) {
    if (run != runs - 1) return;
    const auto it = kept.find(b.db.file().string());
    if (it == kept.end()) return;
    rawwrite(b, it->second);
    kept.erase(it);
}

// Serves both as the actions' run count and as putback's limit; if the two differed, the lists
// would not be restored at the right run. An even count makes the last run odd, so the price ends
// at 30.
constexpr int runs = 200;

}  // namespace

void basicdata_actions(std::vector<action>& out) {
    // Opening the screen: three lists of 100 entries and the prices, four opens.
    out.push_back({"basicdata-load",
                   [](benchdb& b, int run) {
                       if (run < 0) arrange(b);
                       basicscreen s(b.db);
                       s.screen.load();
                       if (s.screen.form().Combo1[2].items.size() != entries) fail("basicdata-load", s.msg.last);
                   },
                   [](benchdb& b, int run) {
                       sqlite3* db = nullptr;
                       for (const char* table : setffdesk::tables) {
                           // rawclose hands the connection back to the kept ones, so each rawopen
                           // here takes up the same one again.
                           db = rawopen(b);
                           rawexec(db, ("select rowid, * from " + std::string(table)).c_str());
                           rawclose(db);
                       }
                       db = rawopen(b);
                       rawexec(db, "select rowid, * from 自定义");
                       rawclose(db);
                       putback(b, run, runs);
                   },
                   runs});
    // The commit: the prices and the three list rewrites in one transaction.
    out.push_back({"basicdata-save",
                   [](benchdb& b, int run) {
                       if (run < 0) arrange(b);
                       basicscreen s(b.db);
                       // The form is filled by hand, without load. These are the entries the file
                       // already holds, so every save rewrites the lists to the same content.
                       for (int i = 0; i < 3; ++i) s.screen.form().Combo1[i].items = benchlists()[i];
                       // A price of its own each run, so that a save that wrote nothing shows.
                       const std::string price = run % 2 == 1 ? "30" : "31";  // the last run leaves 30
                       s.screen.form().Text1[0].text = price;
                       s.screen.form().Text1[1].text = "5";
                       s.screen.qd_click();
                       // A save that worked closes the screen and shows no message; either sign
                       // missing is a failure.
                       if (!s.screen.closed() || !s.msg.last.empty()) fail("basicdata-save", s.msg.last);
                       // Read on the bench's kept connection, which costs no open.
                       const std::string saved = rawfirst(keptopen(b), "select 购买价格 from 自定义");
                       if (saved != price) fail("basicdata-save", "saved " + saved + " for " + price);
                   },
                   [](benchdb& b, int run) {
                       sqlite3* db = rawopen(b);
                       rawexec(db, "BEGIN IMMEDIATE");
                       rawfirst(db, "select rowid, * from 自定义");
                       // Always 30, which keeps the program's price a real change if the prices
                       // sit in row 1: on even runs the floor goes first and 31 replaces its 30,
                       // on odd runs the program goes first and 30 replaces the 31 of the run
                       // before.
                       rawexec(db, R"(update "自定义" set "购买价格"=?,"出租价格"=? where rowid=?)", {"30", "5", "1"});
                       for (int i = 0; i < 3; ++i) {
                           const std::string table = setffdesk::tables[i];
                           rawfirst(db, "select rowid, * from " + table);
                           rawexec(db, ("delete from " + table).c_str());
                           // The column bears the table's own name, so the name appears twice.
                           const std::string insert = "insert into \"" + table + "\" (\"" + table + "\") values (?)";
                           for (const auto& e : benchlists()[i]) rawexec(db, insert.c_str(), {e});
                       }
                       rawexec(db, "COMMIT");
                       rawclose(db);
                       // Comes after the commit because putback opens a transaction of its own.
                       putback(b, run, runs);
                   },
                   runs});
}

}  // namespace rentora::bench
