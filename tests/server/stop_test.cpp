// The shop's server stopped at once in the middle of a sale: the sale is whole
// or not there at all, and the counter says which.
#include <gtest/gtest.h>

#include <cstdlib>

#include "counter/counter.h"
#include "engine/server/pgschema.h"
#include "engine/server/serverengine.h"
#include "store/dblink.h"
#include "store/upgrade.h"
#include "testdb.h"

using namespace rentora;
using rentora::testing::fixedclock;
using rentora::testing::recordingmsg;
using rentora::testing::scriptedfolders;
using rentora::testing::tempfolder;

namespace {

// Sells one film again and again, stopping the server at a later write each time, and checks the
// stock against what the counter said. The cluster runs a script that starts, kills and stops a
// server in a folder. A statement tap counts the sale's writes and has the script kill the server
// when the chosen one comes up. The test then starts the server again and reads the stock over a
// new connection, until a sale has fewer writes than the round asks for and goes through
// untouched.
struct cluster {
    std::string script, dir;
    int run(const char* action) const {
        const std::string command = "'" + script + "' " + action + " '" + dir + "'";
        return std::system(command.c_str());
    }
};

// The tap gets this through its untyped argument, so it must outlive the time the tap is set.
struct killer {
    const cluster* where;
    long at;
    long writes = 0;
    bool killed = false;
};

// Counts from zero, so with `at` 2 the third write meets the stopped server. The count moves on
// with each write, so the server is killed at most once in a round.
bool kill_at(void* arg, const tapped& st) {
    auto* k = static_cast<killer*>(arg);
    if (st.write && k->writes++ == k->at) {
        k->where->run("kill");
        k->killed = true;
    }
    return true;  // the statement goes on, to a server that is gone
}

TEST(serverstop, an_immediate_stop_mid_sale_leaves_the_sale_whole_or_absent_and_says_so) {
    const char* script = std::getenv("RENTORA_PGSERVER_SCRIPT");
    if (script == nullptr) GTEST_SKIP() << "no server script";
    tempfolder folder;
    // The server keeps its files in the test's temporary folder, and this same path serves as the
    // host to connect to.
    const cluster pg{script, (folder.path() / "pg").string()};
    // This cluster keeps the default durability: a sale told as done is on the disc.
    setenv("RENTORA_PG_DURABLE", "1", 1);
    ASSERT_EQ(pg.run("start"), 0);
    serversettings where;
    where.host = pg.dir;
    where.user = "rentora";
    where.dbname = "postgres";
    store db(folder.path(), "jq", pwcost::minimum());
    db.useserver(where);
    create_server_schema(db);
    db.connect()->execute("insert into 影片资料 (影片编号, 影片名称, 总数) values ('F1', '英雄', 5)");
    int before = 0, after = 0;
    for (long n = 0; n < 20; ++n) {
        // Each round starts from 5, so that a stock of 4 can only come from this round's sale.
        db.connect()->execute("update 影片资料 set 总数 = 5");
        session shared;
        shared.curadmin = "店长";
        recordingmsg msg;
        fixedclock clock;
        scriptedfolders folders;
        store counterdb(folder.path(), "jq", pwcost::minimum());
        counterdb.useserver(where);
        context ctx{counterdb, shared, msg, clock, folders};
        counterform form;
        dblink link(counterdb);
        counterdesk desk(ctx, form, link);
        form.Label1.text = "销售光盘";
        form.txtselect = {control{"英雄"}, control{"张三"}};
        form.txtinfo[0].text = "F1";
        killer k{&pg, n};
        set_statement_tap(kill_at, &k);
        desk.label1_click();
        // Taken off before the checks, so that their statements are not counted and no pointer to
        // this round's killer remains.
        set_statement_tap(nullptr, nullptr);
        if (k.killed) {
            ASSERT_EQ(pg.run("start"), 0);
        }
        // A store of its own reads what the restarted server holds, apart from the counter's
        // broken connection.
        store check(folder.path(), "jq", pwcost::minimum());
        check.useserver(where);
        dbstmt q(*check.connect(), "select 总数 from 影片资料 where 影片编号 = 'F1'");
        ASSERT_TRUE(q.step());
        const long long stock = q.integer(0);
        const bool success = msg.last() == "销售光盘成功！！！";
        EXPECT_TRUE(stock == 4 || stock == 5) << "stop at write " << n;
        // Holds both ways: a stock of 4 without the success message fails, and so does the message
        // with a stock of 5.
        EXPECT_EQ(stock == 4, success) << "stop at write " << n << ": " << msg.last();
        if (!success) {
            EXPECT_NE(msg.last().find("服务器"), std::string::npos) << msg.last();
        }
        (stock == 4 ? after : before)++;
        // No kill means that n has passed the sale's last write, so every stopping point has been
        // tried.
        if (!k.killed) break;
    }
    pg.run("stop");
    EXPECT_GT(before, 0);
    // Only the last, undisturbed round may sell; each round with a kill must leave the stock at 5.
    EXPECT_EQ(after, 1);
    std::cout << "server stopped at " << before << " moments of a sale; each left it absent and was told\n";
}

}  // namespace
