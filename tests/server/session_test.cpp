// What a session keeps between statements (the statements the server parsed
// for it, the start of a transaction not yet sent, statements whose answers
// come with the next one) and how it fails: a statement that fails amid
// others keeps none of them, and a session the server let go parses afresh.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <string>

#include "counter/counter.h"
#include "engine/server/serverengine.h"
#include "store/dblink.h"
#include "testdb.h"
#include "till.h"

using namespace rentora;
using rentora::testing::testdb;
using rentora::testing::till;

namespace {

std::string pid_of(pgsession& s) { return std::to_string(PQbackendPID(s.handle())); }

// A statement that fails amid others sent at once: inside a counter's action
// (its start and the statements deferred go with the commit), and outside any
// (the server runs one pipeline as one transaction). Neither keeps a row, the
// caller is told why, and the session goes on.
TEST(serversession, a_statement_failing_amid_others_sent_at_once_keeps_none_and_says_why) {
    testdb t;
    if (!t.onserver()) GTEST_SKIP() << "needs the throwaway server";
    t.addfilm("F1", "英雄", 5);
    const std::string claim = "insert into 柜台记录 (交易号, 柜台) values (?, ?)";
    for (const bool inaction : {true, false}) {
        SCOPED_TRACE(inaction ? "in a counter's action" : "outside a transaction");
        pgsession s(*t.db().server());
        try {
            if (inaction) {
                s.beginwrite(writescope::rows);
                s.defer("update 影片资料 set 总数 = 4 where 影片编号 = 'F1'", {});
                s.defer(claim, {dbvalue(7LL), dbvalue(std::string("甲"))});
                s.defer(claim, {dbvalue(7LL), dbvalue(std::string("乙"))});  // the number is taken
                s.defer("update 影片资料 set 总数 = 3 where 影片编号 = 'F1'", {});
                s.commit();
            } else {
                s.run_all({{s.translated("update 影片资料 set 总数 = 4 where 影片编号 = 'F1'"), {}},
                           {s.translated(claim), {dbvalue(7LL), dbvalue(std::string("甲"))}},
                           {s.translated(claim), {dbvalue(7LL), dbvalue(std::string("乙"))}},
                           {s.translated("update 影片资料 set 总数 = 3 where 影片编号 = 'F1'"), {}}});
            }
            ADD_FAILURE() << "the taken number was kept";
        } catch (const dberror& e) {
            EXPECT_EQ(e.what_kind(), dberror::kind::duplicate) << e.what();
        }
        s.rollback();
        EXPECT_FALSE(s.intransaction());
        EXPECT_EQ(t.value("select 总数 from 影片资料"), "5");
        EXPECT_EQ(t.count("柜台记录"), 0);
        EXPECT_EQ(s.execute("update 影片资料 set 总数 = 总数 where 影片编号 = 'F1'"), 1) << "the session is whole";
    }
    till pc(t);
    EXPECT_EQ(pc.sell("英雄", "F1"), "销售光盘成功！！！");
    EXPECT_EQ(t.value("select 总数 from 影片资料"), "4");
}

// A failure someone caught inside an action leaves the server's transaction
// failed: its COMMIT, which the server answers by undoing it, says so instead
// of passing for kept.
TEST(serversession, the_commit_of_a_transaction_that_failed_before_says_nothing_was_kept) {
    testdb t;
    if (!t.onserver()) GTEST_SKIP() << "needs the throwaway server";
    t.addfilm("F1", "英雄", 5);
    for (const writescope scope : {writescope::rows, writescope::shop}) {
        pgsession s(*t.db().server());
        s.beginwrite(scope);
        s.execute("update 影片资料 set 总数 = 4 where 影片编号 = 'F1'");
        EXPECT_THROW(s.execute("select 1 / (总数 - 4) from 影片资料"), dberror);
        EXPECT_THROW(s.commit(), dberror);
        EXPECT_FALSE(s.intransaction());
        EXPECT_EQ(PQtransactionStatus(s.handle()), PQTRANS_IDLE);
        EXPECT_EQ(t.value("select 总数 from 影片资料"), "5");
    }
}

// The counter's statements are parsed once for its session and used again at
// every sale; a session the server ended, or one whose parsed statements the
// server let go, sells on, each statement parsed again.
TEST(serversession, statements_are_parsed_once_a_session_and_again_after_the_server_lets_them_go) {
    testdb t;
    if (!t.onserver()) GTEST_SKIP() << "needs the throwaway server";
    t.addfilm("F1", "英雄", 10);
    till pc(t);
    ASSERT_EQ(pc.sell("英雄", "F1"), "销售光盘成功！！！");
    const std::size_t parsed = pc.session().prepared();
    EXPECT_GT(parsed, 5u);
    ASSERT_EQ(pc.sell("英雄", "F1"), "销售光盘成功！！！");
    EXPECT_EQ(pc.session().prepared(), parsed) << "a sale parsed its statements again";
    {
        dbstmt q(*pc.db.connect(), "select count(*) from pg_prepared_statements");
        ASSERT_TRUE(q.step());
        EXPECT_GE(q.integer(0), static_cast<long long>(parsed)) << "the server does not keep them";
    }

    // The server ends the session between two sales (a restart, a failover):
    // the next sale opens a new one.
    const std::string before = pid_of(pc.session());
    pgsession other(*t.db().server());
    // Told to wait until the server process has gone, so that its end is
    // on the session's socket before the next sale.
    other.execute("select pg_terminate_backend(?::int, 5000)", {dbvalue(before)});
    EXPECT_EQ(pc.sell("英雄", "F1"), "销售光盘成功！！！");
    EXPECT_NE(pid_of(pc.session()), before);
    EXPECT_EQ(t.value("select 总数 from 影片资料"), "7");

    // The server lets the parsed statements go while the session stays (as
    // DISCARD ALL, or a pool between, would): the next sale parses them again.
    PQclear(PQexec(pc.session().handle(), "deallocate all"));
    EXPECT_EQ(pc.sell("英雄", "F1"), "销售光盘成功！！！");
    EXPECT_EQ(pc.sell("英雄", "F1"), "销售光盘成功！！！");
    EXPECT_EQ(t.value("select 总数 from 影片资料"), "5");
    EXPECT_EQ(t.count("交易记录"), 5);
}

}  // namespace
