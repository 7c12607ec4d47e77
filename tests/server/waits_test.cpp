// A counter and another session on the same film's row: the counter's wait is
// bounded, a clash of locks is tried again, and the session is whole after it.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "counter/counter.h"
#include "engine/server/serverengine.h"
#include "picks.h"
#include "store/dblink.h"
#include "store/searchindex.h"
#include "testdb.h"
#include "till.h"

using namespace rentora;
using rentora::testing::names;
using rentora::testing::testdb;
using rentora::testing::till;

namespace {

// True once a session of the server waits for a lock (the counter's, here).
bool someone_waits(serverengine& look) {
    dbstmt q(look, "select count(*) from pg_stat_activity where wait_event_type = 'Lock'");
    return q.step() && q.integer(0) > 0;
}

TEST(serverwaits, a_sale_of_a_film_whose_row_another_session_holds_gives_up_and_changes_nothing) {
    testdb t;
    if (!t.onserver()) GTEST_SKIP() << "needs the throwaway server";
    t.addfilm("F1", "英雄", 5);
    pgsession holder(*t.db().server());
    holder.execute("BEGIN");
    holder.execute("select * from 影片资料 where 影片编号 = 'F1' for update");
    // Should the counter wait without bound, the row is let go after a while
    // and the sale then goes through, which the checks below catch.
    std::promise<void> finished;
    std::thread letgo([&holder, done = finished.get_future()] {
        if (done.wait_for(std::chrono::seconds(30)) == std::future_status::timeout) holder.execute("ROLLBACK");
    });
    till pc(t);
    const std::string said = pc.click("销售光盘", "英雄", "F1");
    finished.set_value();
    letgo.join();
    if (holder.intransaction()) holder.execute("ROLLBACK");
    EXPECT_EQ(said, "销售光盘失败，数据库没有任何改动。\n要修改的记录正在被其他柜台使用，请稍后再试！！！");
    EXPECT_EQ(t.value("select 总数 from 影片资料"), "5");
    EXPECT_EQ(t.count("交易记录"), 0);
    // The row free again, the same counter sells at once.
    EXPECT_EQ(pc.click("销售光盘", "英雄", "F1"), "销售光盘成功！！！");
    EXPECT_EQ(t.value("select 总数 from 影片资料"), "4");
}

// The other session holds the film's row, then asks for the shop's lock that
// the counter's sale holds shared: the server breaks the deadlock by undoing
// the sale, which waited first, and the counter tries it again.
TEST(serverwaits, a_sale_undone_for_a_deadlock_on_its_first_try_is_kept_once) {
    testdb t;
    if (!t.onserver()) GTEST_SKIP() << "needs the throwaway server";
    t.addfilm("F1", "英雄", 5);
    pgsession holder(*t.db().server());
    serverengine look(std::make_shared<pgsession>(*t.db().server()));
    holder.execute("BEGIN");
    holder.execute("select * from 影片资料 where 影片编号 = 'F1' for update");
    std::atomic<bool> holder_won{false};
    std::thread other([&] {
        while (!someone_waits(look)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        try {
            // The program's own writers' lock: a whole-shop write waits for the sale.
            holder.execute("select pg_advisory_xact_lock(1380273748)");
            holder_won = true;
        } catch (const dberror&) {
        }
        holder.execute("ROLLBACK");
    });
    till pc(t);
    const std::string said = pc.click("销售光盘", "英雄", "F1");
    other.join();
    ASSERT_TRUE(holder_won) << "the server undid the other session, not the sale";
    EXPECT_EQ(said, "销售光盘成功！！！");
    EXPECT_EQ(t.value("select 总数 from 影片资料"), "4");
    EXPECT_EQ(t.count("交易记录"), 1);
}

// An action refused before its commit ends its transaction on the server as
// well as in the session, and the next change outside a transaction then
// fills the initials of the names it wrote at once.
TEST(serverwaits, a_refused_action_leaves_the_session_outside_a_transaction) {
    testdb t;
    if (!t.onserver()) GTEST_SKIP() << "needs the throwaway server";
    t.addfilm("F1", "英雄", 5);
    till pc(t);
    const struct {
        const char* op;
        const char* film;
        const char* said;
    } refused[] = {
        {"销售光盘", "没有的片", "没有此影片！！！"},
        {"归还光盘", "英雄", "此用户没租盘或已还盘！！！"},
    };
    for (const auto& c : refused) {
        EXPECT_EQ(pc.click(c.op, c.film, "F1"), c.said) << c.op;
        auto conn = pc.db.connect();
        auto& s = static_cast<serverengine&>(*conn).session();
        EXPECT_FALSE(s.intransaction()) << c.op;
        EXPECT_EQ(s.action(), "") << c.op;
        EXPECT_EQ(PQtransactionStatus(s.handle()), PQTRANS_IDLE) << c.op << ": the server still holds the transaction";
    }
    pc.db.connect()->execute("update 影片资料 set 影片名称 = '大话西游' where 影片编号 = 'F1'");
    EXPECT_EQ(names(pick_names(pc.db, "影片名称", "dhxy")), std::vector<std::string>{"大话西游"});
    EXPECT_EQ(t.value("select count(*) from 检索待办"), "0");
}

}  // namespace
