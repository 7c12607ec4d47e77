// Every write of a film or member name, failing at each write to the file in
// turn: the index never disagrees with the tables it indexes.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <tuple>

#include "catalogue/cdmdesk.h"
#include "engine/file/complete.h"
#include "engine/file/fileengine.h"
#include "engine/file/index.h"
#include "faultvfs.h"
#include "find/keys.h"
#include "find/pinyin.h"
#include "members/userdesk.h"
#include "picks.h"
#include "store/demo.h"
#include "store/schema.h"
#include "store/searchindex.h"
#include "testdb.h"

using namespace rentora;
using rentora::testing::faultvfs;
using rentora::testing::testdb;

namespace {

std::set<std::string> words(const std::string& grams) {
    std::set<std::string> out;
    std::string::size_type at = 0;
    while (at < grams.size()) {
        auto space = grams.find(' ', at);
        if (space == std::string::npos) space = grams.size();
        if (space > at) out.insert(grams.substr(at, space - at));
        at = space + 1;
    }
    return out;
}

// "" when the index holds exactly the names of the tables, or what differs:
// every term of the full-text index with the number of rows that hold it,
// the rows it knows, and the initials keys.
std::string disagreement(testdb& t) {
    auto conn = t.db().connect();
    for (const auto& s : find::subjects()) {
        const std::string table = s.table, column = s.column, p = s.prefix;
        std::map<std::string, long long> want_terms, have_terms;
        std::set<long long> want_rows, have_rows;
        std::set<std::pair<std::string, long long>> keys, stored;
        dbstmt names(*conn, "select rowid, " + column + " from " + table + " where " + column + " is not null");
        while (names.step()) {
            const long long rowid = names.integer(0);
            const std::string name = names.get(1).value_or("");
            const auto variants = find::initials_variants(name);
            want_rows.insert(rowid);
            for (const auto& w : words(find::name_runs(name, variants))) ++want_terms[w];
            for (const auto& v : variants) keys.emplace(v, rowid);
        }
        conn->execute("create virtual table if not exists temp.aux" + p + " using fts5vocab(main, " + p + "检索, row)");
        dbstmt terms(*conn, "select term, doc from temp.aux" + p);
        while (terms.step()) have_terms[terms.get(0).value_or("")] = terms.integer(1);
        // The rows the index knows: those its terms lead to.
        for (const auto& [term, count] : have_terms) {
            dbstmt rows(*conn, "select rowid from " + p + "检索 where " + p + "检索 match ?",
                        {dbvalue("\"" + term + "\"")});
            while (rows.step()) have_rows.insert(rows.integer(0));
        }
        dbstmt k(*conn, "select 首字母, 行号 from " + p + "首字母");
        while (k.step()) stored.emplace(k.get(0).value_or(""), k.integer(1));
        if (want_rows != have_rows) return table + ": the full-text rows differ";
        if (want_terms != have_terms) return table + ": the full-text terms differ";
        if (keys != stored) return table + ": the initials differ";
    }
    for (const auto& r : find::rolls()) {
        const std::string l = r.list, table = r.table, c = r.column;
        const std::string counted = "select " + c + ", count(*) from " + table + " where " + c + " <> '' group by " + c;
        const std::string kept = "select 名, 次数 from " + l;
        if (t.value("select count(*) from (" + counted + " except " + kept + ")") != "0" ||
            t.value("select count(*) from (" + kept + " except " + counted + ")") != "0") {
            return l + ": the names or their counts differ";
        }
    }
    if (t.value("select count(*) from 检索待办") != "0") return "writes left in the queue";
    return "";
}

// Runs `action` on a fresh copy of `fixture` with the Nth write failing, for
// every N until a run meets no fault; each run must leave the index in
// agreement (or, for `may_stay_stale`, visibly stale).
// `found` is checked on the run that met no fault: the pick list for one text.
using found = std::pair<std::string, std::vector<std::string>>;

void underfaults(testdb& fixture, const std::function<void(context&)>& action, const std::vector<found>& after,
                 bool may_stay_stale = false) {
    testdb work(testdb::contents::nothing);
    work.db().adoptkeys(fixture.db());
    faultvfs vfs;
    int runs = 0;
    for (long n = 0; n < 100000; ++n) {
        vfs.failafter(-1);
        for (const char* leftover : {"cd.mdb", "cd.mdb-journal"}) std::filesystem::remove(work.folder() / leftover);
        std::filesystem::copy_file(fixture.db().file(), work.db().file());
        work.shared = fixture.shared;
        vfs.failafter(n);
        try {
            action(work.ctx());
        } catch (...) {
        }
        const bool tripped = vfs.tripped();
        vfs.failafter(-1);
        ++runs;
        {
            // The fixture's index may lag behind names another tool wrote; that
            // is told apart below, and the tables themselves must be whole.
            auto conn = work.db().connect();
            EXPECT_EQ(integrity_problems(*conn), std::vector<std::string>{}) << "write " << n;
        }
        const std::string why = disagreement(work);
        if (!why.empty()) {
            auto conn = work.db().connect();
            if (!(may_stay_stale && find::stale(fileengine::of(*conn)->handle())))
                ADD_FAILURE() << "write " << n << ": " << why;
        }
        if (!tripped) break;
    }
    EXPECT_GT(runs, 1);
    auto conn = work.db().connect();
    for (const auto& [typed, shown] : after) {
        // The first letter says which list: f films, m members, d directors, a actors.
        const std::string text = typed.substr(1);
        const auto picks = typed[0] == 'm'   ? find::complete_members(fileengine::of(*conn)->handle(), text)
                           : typed[0] == 'd' ? find::complete_people(fileengine::of(*conn)->handle(), "导演", text)
                           : typed[0] == 'a' ? find::complete_people(fileengine::of(*conn)->handle(), "演员", text)
                                             : find::complete_films(fileengine::of(*conn)->handle(), text);
        EXPECT_EQ(rentora::testing::names(picks), shown) << typed;
    }
}

struct faults : ::testing::Test {
    testdb t;
    void SetUp() override {
        t.addfilm("F1", "大话西游", 5, {"周星驰"});
        t.addfilm("F2", "长江七号", 5, {"周星驰"});
        t.exec("update 影片资料 set 导演 = '徐峥' where 影片编号 = 'F2'");
        t.exec("insert into 客户 (客户号, 客户姓名) values ('1', '张三'), ('2', '李四')");
        t.exec("insert into 影片格式 (影片格式) values ('DVD')");
    }
};

void searchfilm(cdmdesk& s, const std::string& number) {
    s.form.comsel.text = "影片编号";
    s.form.txtselect.text = number;
    s.search_click();
}

TEST_F(faults, catalogue_add_modify_and_delete) {
    SCOPED_TRACE("add");
    underfaults(t,
                [](context& ctx) {
                    ctx.shared.curop = "添加光盘";
                    cdmdesk s(ctx);
                    s.load();
                    for (int i = 0; i < 9; ++i) s.form.txtinfo[i].text = i == 0 ? "F9" : i == 1 ? "霸王别姬" : "1";
                    s.form.txtinfo[2].text = "陈凯歌";
                    s.form.Combo1.items = {"张国荣", "周星驰"};
                    s.qd_click();
                },
                {{"fbwbj", {"霸王别姬"}}, {"azgr", {"张国荣"}}, {"dckg", {"陈凯歌"}}});
    SCOPED_TRACE("rename, and a change of director and actors");
    underfaults(t,
                [](context& ctx) {
                    ctx.shared.curop = "修改光盘";
                    cdmdesk s(ctx);
                    s.load();
                    searchfilm(s, "F1");
                    s.form.txtinfo[1].text = "西游降魔";
                    s.form.txtinfo[2].text = "刘镇伟";
                    s.form.Combo1.items = {"吴孟达"};
                    s.qd_click();
                },
                {{"fxyjm", {"西游降魔"}}, {"a星驰", {"周星驰"}}, {"dlzw", {"刘镇伟"}}, {"awmd", {"吴孟达"}}});
    SCOPED_TRACE("delete");
    underfaults(t,
                [](context& ctx) {
                    ctx.shared.curop = "删除光盘";
                    cdmdesk s(ctx);
                    s.load();
                    searchfilm(s, "F2");
                    s.qd_click();
                },
                {{"fcjqh", {}}, {"dxzc", {}}});  // its director leaves the list
}

TEST_F(faults, member_add_rename_and_delete) {
    for (const char* op : {"添加新会员", "修改会员", "删除会员"}) {
        SCOPED_TRACE(op);
        underfaults(t,
                    [op](context& ctx) {
                        ctx.shared.curop = op;
                        userdesk s(ctx);
                        s.load();
                        if (std::string(op) == "添加新会员") {
                            s.form().Text1[0].text = "3";
                            s.form().Text1[1].text = "王五";
                        } else {
                            s.form().comsel.text = "客户号";
                            s.form().txtselect.text = "1";
                            s.search_click();
                            s.form().Text1[1].text = "张三丰";
                        }
                        s.qd_click();
                    },
                    {std::string(op) == "添加新会员" ? found{"mww", {"王五"}}
                     : std::string(op) == "修改会员" ? found{"mzs", {"张三丰"}}
                                                     : found{"mzs", {}}});
    }
}

// The demo commits its rows, the index marked for a rebuild, before it builds
// the index in a transaction of its own (its sorts then go to files): a cut
// between the two leaves the index visibly stale, for the next start to rebuild.
TEST_F(faults, demo_films_and_members) {
    underfaults(
        t,
        [](context& ctx) {
            fill_demo(ctx.db, demosize{3, 0});
        },
        {{"fyp", {"影片0000001", "影片0000002", "影片0000003"}}}, true);
}

// Names written by another tool, some of them written again by the program
// before the next start: the start indexes just what was queued (the
// program's own writes of those rows too), rebuilds nothing, and leaves the
// index holding exactly the names of the tables.
TEST_F(faults, the_start_catches_up_with_what_another_tool_wrote) {
    struct row {
        const char* what;
        std::vector<std::string> elsewhere;  // raw statements of another connection, beside the program's triggers
        std::vector<std::string> ours;       // then the program's own writes
        long queued;
        found after;
    };
    const std::vector<row> cases = {
        {"a film added",
         {"insert into 影片资料 (影片编号, 影片名称) values ('F40', '英雄')"},
         {},
         1,
         {"fyx", {"英雄"}}},
        {"a film renamed", {"update 影片资料 set 影片名称 = '霸王别姬' where 影片编号 = 'F1'"}, {}, 2, {"fdhxy", {}}},
        {"a film deleted, its rowid taken again by the program",
         {"delete from 影片资料 where 影片编号 = 'F2'"},
         {"insert into 影片资料 (影片编号, 影片名称) values ('F41', '长江七号')"},
         3,  // the film and its director, who leaves the list; the program's write waits behind them
         {"fcjqh", {"长江七号"}}},
        {"renamed elsewhere, then again by the program",
         {"update 影片资料 set 影片名称 = '英雄' where 影片编号 = 'F1'"},
         {"update 影片资料 set 影片名称 = '卧虎藏龙' where 影片编号 = 'F1'"},
         4,  // the program leaves a row alone that has writes queued, and queues its own
         {"fyx", {}}},
        {"a member renamed twice, an actor added",
         {"update 客户 set 客户姓名 = '王五' where 客户号 = '1'",
          "update 客户 set 客户姓名 = '赵六' where 客户号 = '1'", "insert into 演员 values ('甄子丹', 'F1')"},
         {},
         5,
         {"mzl", {"赵六"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testdb work(testdb::contents::nothing);
        work.db().adoptkeys(t.db());
        std::filesystem::remove(work.db().file());
        std::filesystem::copy_file(t.db().file(), work.db().file());
        work.exec_elsewhere(c.elsewhere);
        for (const auto& sql : c.ours) work.exec(sql);
        indexrefresh what;
        EXPECT_FALSE(refresh_search_index(work.db(), &what));
        EXPECT_FALSE(what.rebuilt);
        EXPECT_EQ(what.caught_up, c.queued);
        EXPECT_EQ(disagreement(work), "");
        auto conn = work.db().connect();
        EXPECT_EQ(find::need(fileengine::of(*conn)->handle()), find::indexneed::none);
        const std::string text = c.after.first.substr(1);
        const auto picks = c.after.first[0] == 'm' ? find::complete_members(fileengine::of(*conn)->handle(), text)
                                                   : find::complete_films(fileengine::of(*conn)->handle(), text);
        EXPECT_EQ(rentora::testing::names(picks), c.after.second);
        // The file holds the same objects as before: the catch-up's scaffolding is gone.
        EXPECT_TRUE(check_schema(*conn, nullptr));
    }
}

// An index of an older version is built again whole, once.
TEST_F(faults, an_older_index_is_rebuilt_at_start) {
    t.exec("update 检索状态 set 版本 = 2");
    indexrefresh what;
    EXPECT_TRUE(refresh_search_index(t.db(), &what));
    EXPECT_TRUE(what.rebuilt);
    EXPECT_EQ(disagreement(t), "");
    EXPECT_FALSE(refresh_search_index(t.db(), &what));
    EXPECT_FALSE(what.rebuilt);
    EXPECT_EQ(what.caught_up, 0);
}

// A film written behind the program's back, then the rebuild or the catching
// up failing at every write: the index is whole again or still shows itself stale.
TEST_F(faults, reindex) {
    t.exec_elsewhere({"insert into 影片资料 (影片编号, 影片名称) values ('F40', '英雄')",
                      "update 影片资料 set 影片名称 = '霸王别姬' where 影片编号 = 'F1'",
                      "delete from 客户 where 客户号 = '2'"});
    EXPECT_NE(disagreement(t), "");
    SCOPED_TRACE("rebuild");
    underfaults(
        t, [](context& ctx) { reindex(ctx.db); }, {{"fyx", {"英雄"}}}, true);
    SCOPED_TRACE("catching up at start-up");
    underfaults(
        t, [](context& ctx) { refresh_search_index(ctx.db); },
        {{"fyx", {"英雄"}}, {"fbwbj", {"霸王别姬"}}, {"mls", {}}}, true);
    reindex(t.db());
    EXPECT_EQ(disagreement(t), "");
}

}  // namespace
