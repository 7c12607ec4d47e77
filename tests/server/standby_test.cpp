// A primary and its streaming standby: the primary dies while counters sell,
// the standby is promoted, and the counters go on there by themselves with
// every sale they were told was kept.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "counter/counter.h"
#include "engine/server/pgschema.h"
#include "store/dblink.h"
#include "store/store.h"
#include "store/upgrade.h"
#include "testdb.h"

using namespace rentora;
using rentora::testing::fixedclock;
using rentora::testing::recordingmsg;
using rentora::testing::scriptedfolders;
using rentora::testing::tempfolder;

namespace {

// Runs the server script through the shell, the folders in single quotes so that blanks in them
// hold. run("standby", primary.dir) on b gives: 'script' standby 'b' 'a'. The result is that of
// std::system, 0 when the script succeeded.
struct cluster {
    std::string script, dir;
    int run(const std::string& action, const std::string& more = "") const {
        const std::string command =
            "'" + script + "' " + action + " '" + dir + "'" + (more.empty() ? "" : " '" + more + "'");
        return std::system(command.c_str());
    }
};

// libpq takes a host that begins with a slash as the folder of a Unix socket, so a cluster's own
// folder serves as its address. Several, parted by commas, are tried in turn, and read-write
// passes over a server that is still a standby.
serversettings at(const std::string& hosts) {
    serversettings s;
    s.host = hosts;
    s.user = "rentora";
    s.dbname = "postgres";
    s.target_session_attrs = "read-write";
    return s;
}

// No row gives -1, which no count or stock expected here can equal.
long long number(store& db, const std::string& sql) {
    dbstmt q(*db.connect(), sql);
    return q.step() ? q.integer(0) : -1;
}

TEST(standby, the_counters_go_on_on_the_promoted_standby_with_every_sale_they_were_told_of) {
    const char* script = std::getenv("RENTORA_PGSERVER_SCRIPT");
    if (script == nullptr) GTEST_SKIP() << "no server script";
    tempfolder folder;
    const cluster primary{script, (folder.path() / "a").string()}, standby{script, (folder.path() / "b").string()};
    // Declared after the folder and so destroyed before it: both servers are stopped while their
    // files are still there, also when an ASSERT leaves the test early.
    struct stopper {
        const cluster& a;
        const cluster& b;
        ~stopper() {
            a.run("stop");
            b.run("stop");
        }
    } stop{primary, standby};
    // Set before the first start, because the script gets its environment from this process.
    setenv("RENTORA_PG_DURABLE", "1", 1);
    ASSERT_EQ(primary.run("start"), 0);
    constexpr long long initial = 100000;
    {
        store owner(folder.path(), "jq", pwcost::minimum());
        owner.useserver(at(primary.dir));
        create_server_schema(owner);
        owner.connect()->execute("insert into 影片资料 (影片编号, 影片名称, 总数) values ('F1', '英雄', ?)",
                                 {dbvalue(initial)});
    }
    ASSERT_EQ(standby.run("standby", primary.dir), 0);
    {
        // From now on each commit waits until the standby has it on its disc too.
        store look(folder.path(), "jq", pwcost::minimum());
        look.useserver(at(primary.dir));
        look.connect()->execute("alter system set synchronous_standby_names = '*'");
        // The reload is only signalled here and takes effect a little later, hence the wait of up
        // to 30 seconds (600 times 50 ms). A sale made before the standby counts as sync could be
        // told as kept and yet be lost with the primary.
        number(look, "select pg_reload_conf()::int");
        for (int i = 0;
             i < 600 && number(look, "select count(*) from pg_stat_replication where sync_state = 'sync'") < 1; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_EQ(number(look, "select count(*) from pg_stat_replication where sync_state = 'sync'"), 1);
    }

    // rentora.ini's two hosts with target_session_attrs=read-write, the standby
    // first: a counter must pass over it while it only follows.
    const serversettings both = at(standby.dir + "," + primary.dir);
    constexpr int pcs = 2;
    std::atomic<bool> done{false}, killed{false};
    std::vector<std::atomic<long long>> told(pcs), failed(pcs), after(pcs);
    std::vector<std::thread> threads;
    for (int pc = 0; pc < pcs; ++pc) {
        threads.emplace_back([&, pc] {
            // Each thread has its own store, session and desk; the counters share only the atomics
            // and settings nobody changes.
            store db(folder.path(), "jq", pwcost::minimum());
            db.useserver(both);
            session shared;
            shared.curadmin = "店长";
            recordingmsg msg;
            fixedclock clock;
            scriptedfolders folders;
            context ctx{db, shared, msg, clock, folders};
            counterform form;
            dblink link(db);
            counterdesk desk(ctx, form, link);
            while (!done) {
                form.Label1.text = "销售光盘";
                form.txtselect = {control{"英雄"}, control{"客户" + std::to_string(pc)}};
                form.txtinfo[0].text = "F1";
                // Read before the click, so that a sale already under way when the flag goes up is
                // not counted as made after it.
                const bool late = killed;
                msg.clear();
                desk.label1_click();
                if (msg.last() == "销售光盘成功！！！") {
                    ++told[pc];
                    if (late) ++after[pc];
                } else {
                    // Failed means only that success was not told: a commit may have reached the
                    // standby while its answer was lost with the primary. The pause keeps the loop
                    // from spinning while no server takes writes.
                    ++failed[pc];
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
            }
        });
    }
    const auto sold = [&] {
        long long n = 0;
        for (int pc = 0; pc < pcs; ++pc) n += told[pc];
        return n;
    };
    // Gives up after 60 seconds without failing, so the caller checks the numbers itself.
    const auto wait_until = [&](const auto& ready) {
        for (int i = 0; i < 1200 && !ready(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    };
    wait_until([&] { return sold() >= 40; });
    // No ASSERT from the start of the threads to their join: leaving early would destroy running
    // threads, which ends the whole program.
    EXPECT_GE(sold(), 40) << "the counters did not find the primary";
    killed = true;
    primary.run("kill");
    EXPECT_EQ(standby.run("promote"), 0);
    // Asked of each counter and not of their sum, or one that sells on would hide one that hangs.
    wait_until([&] {
        for (int pc = 0; pc < pcs; ++pc) {
            if (after[pc] < 20) return false;
        }
        return true;
    });
    done = true;
    for (auto& th : threads) th.join();

    for (int pc = 0; pc < pcs; ++pc) EXPECT_GE(after[pc], 20) << "counter " << pc << " did not go on";
    store check(folder.path(), "jq", pwcost::minimum());
    // Names the standby's folder alone, so the numbers can come only from the promoted server.
    check.useserver(at(standby.dir));
    const long long lines = number(check, "select count(*) from 交易记录 where 交易类型 = '销售'");
    const long long stock = number(check, "select 总数 from 影片资料");
    long long unsure = 0;
    for (int pc = 0; pc < pcs; ++pc) unsure += failed[pc];
    EXPECT_GE(lines, sold()) << "a sale told as kept is not on the new primary";
    // With 100 sales told as kept and 3 as failed, 100 to 103 lines are right, since a failed one
    // may have been kept after all.
    EXPECT_LE(lines, sold() + unsure);
    // A sale takes one piece and adds one line in the same transaction: 103 lines must leave 99897
    // in stock, whatever the counters were told.
    EXPECT_EQ(stock + lines, initial);
    std::cout << sold() << " sales told as kept, " << lines << " on the new primary, " << unsure
              << " told as not done\n";
}

}  // namespace
