// The stock-take at several counters of one server at once: one count, every
// scan kept once, and none left behind by an adjustment made meanwhile.
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <thread>
#include <vector>

#include "counter/counter.h"
#include "counterpc.h"
#include "stocktake/count.h"
#include "store/dblink.h"
#include "testdb.h"

using namespace rentora;
using rentora::testing::counterpc;
using rentora::testing::testdb;

namespace {

// Races several counters, each a thread with a counterpc of its own, against one server, then
// compares the tables with what the threads tallied in atomics. A barrier lets the threads of a
// test go together, and the results are read only once all are joined. The first test has four
// counters begin a stock-take and scan while a fifth thread sells; the second adjusts the stock
// while the scans are still coming in. Both need the server and are skipped without it.
TEST(stocktakecounters, counters_begin_one_count_and_keep_every_scan_while_another_sells) {
    testdb t;
    if (!t.onserver()) GTEST_SKIP() << "needs the throwaway server";
    t.addfilm("F1", "英雄", 100);
    t.logon(testdb::admin);
    constexpr int pcs = 4, scans = 40, sales = 10;
    std::atomic<int> begun{0}, failures{0};
    // One place for each scanning thread and one for the seller; with any other number the threads
    // would wait for ever or not start together.
    std::barrier start(pcs + 1);
    std::vector<std::thread> threads;
    for (int p = 0; p < pcs; ++p) {
        threads.emplace_back([&] {
            counterpc pc(t, t.shared);
            start.arrive_and_wait();
            try {
                // All four counters try to begin, and start must return true to just one of them.
                // The others go on scanning into the count that one began.
                if (stocktake::start(pc.ctx)) ++begun;
                for (int i = 0; i < scans; ++i) {
                    if (stocktake::scan(pc.ctx, "f1").result != stocktake::scanresult::film) ++failures;
                }
            } catch (const dberror&) {
                ++failures;
            }
        });
    }
    threads.emplace_back([&] {
        counterpc pc(t, t.shared);
        start.arrive_and_wait();
        for (int i = 0; i < sales; ++i) {
            counterform form;
            form.Label1.text = "销售光盘";
            form.txtselect = {control{"英雄"}, control{"张三"}};
            dblink link(pc.db);
            counterdesk(pc.ctx, form, link).label1_click();
        }
    });
    for (auto& th : threads) th.join();
    EXPECT_EQ(begun.load(), 1);
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(t.count("盘点"), 1);
    const auto st = stocktake::read(t.db());
    ASSERT_EQ(st.films.size(), 1u);
    // Four counters of 40 scans make 160; a smaller number means that one scan overwrote another.
    EXPECT_EQ(st.films[0].counted, pcs * scans);
    // The ten sales lower the expected stock from 100 to 90 while the count is open, and do not
    // touch the number counted.
    EXPECT_EQ(st.films[0].expected, 100 - sales);
    EXPECT_EQ(st.films[0].changes, "销售 -10");
}

TEST(stocktakecounters, an_adjustment_among_scans_leaves_no_scan_outside_a_count) {
    testdb t;
    if (!t.onserver()) GTEST_SKIP() << "needs the throwaway server";
    t.addfilm("F1", "英雄", 5);
    t.logon(testdb::admin);
    stocktake::start(t.ctx());
    constexpr int pcs = 4;
    std::atomic<int> kept{0}, refused{0};
    std::atomic<bool> adjusted{false};
    std::barrier start(pcs + 1);
    std::vector<std::thread> threads;
    for (int p = 0; p < pcs; ++p) {
        threads.emplace_back([&] {
            counterpc pc(t, t.shared);
            // The connection is asked for before the barrier, so that the race is between scans
            // and not between logins.
            pc.db.connect()->touch();
            start.arrive_and_wait();
            // Scans go on until a few have come after the adjustment.
            for (int after = 0, i = 0; after < 3 && i < 100000; ++i) {
                // Read before the scan, so that a scan counted as late surely began after the
                // adjustment had returned. A scan under way when the flag changes does not count
                // towards the three.
                const bool late = adjusted;
                const auto r = stocktake::scan(pc.ctx, "F1").result;
                if (r == stocktake::scanresult::film) ++kept;
                if (r == stocktake::scanresult::nocount) ++refused;
                if (late) ++after;
            }
        });
    }
    stocktake::adjusted done;
    threads.emplace_back([&] {
        counterpc pc(t, t.shared);
        pc.db.connect()->touch();
        start.arrive_and_wait();
        while (kept < 20) std::this_thread::yield();
        done = stocktake::adjust(pc.ctx, false);
        // Set even when the adjustment was refused, since the scanning loops end early only by
        // this flag; the refusal itself is reported after the join.
        adjusted = true;
    });
    for (auto& th : threads) th.join();
    ASSERT_TRUE(done.done) << done.refusal;
    // Each of the four counters makes three late scans, so at least 12 are refused. There may be
    // more, from scans that met the finished adjustment before the flag was set.
    EXPECT_GE(refused.load(), pcs * 3) << "the scans after the adjustment find no count";
    // Every scan kept went into the adjustment; none waits in a count that is gone.
    EXPECT_EQ(t.count("盘点"), 0);
    EXPECT_EQ(t.count("盘点清点"), 0);
    // The stock becomes the number of scans kept, whatever the race made it: with 23 kept, the
    // total is 23 and the difference from the 5 expected is 18.
    EXPECT_EQ(t.value("select 总数 from 影片资料 where 影片编号 = 'F1'"), std::to_string(kept.load()));
    EXPECT_EQ(t.value("select 客户姓名 from 交易记录 where 交易类型 = '盘点调整'"),
              "差异 " + stocktake::signedtext(kept - 5) + "（应有 5，清点 " + std::to_string(kept.load()) + "）");
}

}  // namespace
