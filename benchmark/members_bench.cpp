#include <sqlcipher/sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "harness.h"
#include "members/userdesk.h"
#include "shell/ports.h"
#include "store/demo.h"

namespace rentora::bench {

namespace {

// The member screen, opened for one operation.
struct memberscreen {
    session shared;
    quietmsg msg;
    benchclock clock;
    nofolders folders;
    context ctx;
    userdesk screen;

    memberscreen(store& s, const char* curop) : ctx{s, shared, msg, clock, folders}, screen(ctx) {
        shared.curop = curop;
    }
};

void expect(const std::string& got, const char* wanted, const char* action) {
    if (got == wanted) return;
    std::fprintf(stderr, "bench %s: got \"%s\", wanted \"%s\"\n", action, got.c_str(), wanted);
    std::abort();
}

// Spreads the searches over all the members.
std::string member(const benchdb& b, int run) { return demo_member(spread(b, run, 0) % b.members + 1); }

// New members get numbers and names no earlier bench run has used, so that
// every add takes the registering path.
std::string fresh(int serial) {
    static const long long base =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count() *
        10000;
    return std::to_string(base + serial);
}

int serial = 0;

// The last member row gets a number that is not a number (the file is put back afterwards).
void lastnotnumeric(benchdb& b) {
    sqlite3* db = rawopen(b);
    const std::string last = rawfirst(db, "select rowid from 客户 order by rowid desc limit 1");
    if (rawfirst(db, "select 客户号 from 客户 where rowid = ?", {last}) != "VIP-末位") {
        rawexec(db, "insert into 客户 values ('VIP-末位', '末位会员', '', '', '')");
    }
    rawclose(db);
}

constexpr const char* largest =
    "select * from 客户 where rowid = (select rowid from 客户 where 客户号 <> '' and 客户号 not glob '*[^0-9]*' "
    "order by length(ltrim(客户号, '0')) desc, ltrim(客户号, '0') desc limit 1)";

}  // namespace

void members_actions(std::vector<action>& out) {
    // Opening in add mode proposes the last member's number plus one, once it
    // is known to be free: two cursor positions and one lookup, never a walk
    // over the members.
    out.push_back({"member-suggest",
                   [](benchdb& b, int) {
                       memberscreen m(b.db, "添加新会员");
                       m.screen.load();
                       if (m.screen.form().Text1[0].text.empty()) expect(m.msg.last, "a number", "member-suggest");
                   },
                   [](benchdb& b, int) {
                       sqlite3* db = rawopen(b);
                       rawfirst(db, "select rowid, * from 客户");
                       rawfirst(db, "select rowid, * from 客户 order by rowid desc limit 1");
                       rawclose(db);
                       db = rawopen(b);
                       rawfirst(db, "select rowid, * from 客户 where 客户号 = ?", {std::to_string(b.members + 1)});
                       rawclose(db);
                   }});
    out.push_back({"member-search",
                   [](benchdb& b, int run) {
                       memberscreen m(b.db, "查询会员");
                       m.screen.load();
                       m.screen.form().txtselect.text = member(b, run);
                       m.screen.search_click();
                       expect(m.screen.form().Text1[1].text, member(b, run).c_str(), "member-search");
                   },
                   [](benchdb& b, int run) {
                       sqlite3* db = rawopen(b);
                       rawfirst(db, "select rowid, * from 客户 where 客户姓名 = ?", {member(b, run)});
                       rawclose(db);
                   }});
    // Registering: the name and the number are looked up, then the row is
    // appended, all in one durable transaction.
    out.push_back({"member-add",
                   [](benchdb& b, int) {
                       memberscreen m(b.db, "添加新会员");
                       const std::string id = fresh(serial++);
                       auto& t = m.screen.form().Text1;
                       t[0].text = id;
                       t[1].text = "新会员" + id;
                       t[2].text = "13800000000";
                       t[4].text = "new@example.com";
                       m.screen.qd_click();
                       expect(m.msg.last, "用户注册成功！！！", "member-add");
                   },
                   [](benchdb& b, int) {
                       const std::string id = fresh(serial++);
                       const std::string name = "新会员" + id;
                       sqlite3* db = rawopen(b);
                       rawexec(db, "BEGIN IMMEDIATE");
                       rawfirst(db, "select rowid, * from 客户 where 客户姓名 = ?", {name});
                       rawfirst(db, "select rowid, * from 客户 where 客户号 = ?", {id});
                       rawexec(db,
                               R"(insert into "客户" ("客户号","客户姓名","电话","OICQ","Email") values (?,?,?,?,?))",
                               {id, name, "13800000000", "", "new@example.com"});
                       rawexec(db, "COMMIT");
                       rawclose(db);
                   }});
    out.back().writes = true;
    // Add mode when the last member's number is not a number: the largest
    // numeric number plus one, from an index rather than a walk over all members.
    action fallback{"member-suggest-fallback",
                    [](benchdb& b, int run) {
                        if (run < 0) lastnotnumeric(b);
                        memberscreen m(b.db, "添加新会员");
                        m.screen.load();
                        expect(m.screen.form().Text1[0].text, std::to_string(b.members + 1).c_str(),
                               "member-suggest-fallback");
                    },
                    [](benchdb& b, int run) {
                        if (run < 0) lastnotnumeric(b);
                        sqlite3* db = rawopen(b);
                        rawfirst(db, "select rowid, * from 客户");
                        rawfirst(db, "select rowid, * from 客户 order by rowid desc limit 1");
                        rawclose(db);
                        db = rawopen(b);
                        rawfirst(db, largest);
                        rawclose(db);
                    }};
    fallback.writes = true;
    out.push_back(fallback);
}

}  // namespace rentora::bench
