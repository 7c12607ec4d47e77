/*
 * Runs one action of two saves under injected write failures, with and without a transaction
 * around it, and lets faultrun judge what state the data is left in.
 */
#include <gtest/gtest.h>

#include "data/dberror.h"
#include "faultvfs.h"
#include "store/dblink.h"
#include "testdb.h"

using namespace rentora;
using rentora::testing::testdb;

namespace {

// Two saves of one action: the stock change and the new rental row.
void rent(context& ctx, bool together) {
    auto body = [&] {
        dblink link(ctx.db);
        link.opendb("select * from 影片资料 where 影片名称 = ?", {dbvalue(std::string("甲"))});
        link.myrec.set("总数", std::string("4"));
        link.myrec.update();
        link.closedb();
        link.opendb("select * from 客户日志");
        link.myrec.addnew();
        link.myrec.set("客户姓名", std::string("张三"));
        link.myrec.update();
        link.closedb();
    };
    // The error is swallowed because faultrun judges the stored data. When body throws, commit is
    // skipped and the transaction is undone as it leaves scope.
    try {
        if (together) {
            dbtxn txn(ctx.db);
            body();
            txn.commit();
        } else {
            body();
        }
    } catch (const dberror&) {
    }
}

TEST(faults, one_transaction_leaves_the_state_from_before_or_after_at_every_failing_write) {
    testdb t;
    t.addfilm("A1", "甲", 5);
    const auto r = rentora::testing::faultrun(t, [](context& ctx) { rent(ctx, true); });
    // The message is evaluated only on failure, so front() is not called on an empty list.
    EXPECT_TRUE(r.problems.empty()) << r.problems.front();
    EXPECT_GT(r.before, 0);
    EXPECT_EQ(r.after, 1);
}

TEST(faults, without_a_transaction_a_failure_between_two_saves_is_caught) {
    testdb t;
    t.addfilm("A1", "甲", 5);
    const auto r = rentora::testing::faultrun(t, [](context& ctx) { rent(ctx, false); });
    // This proves the harness notices half an action, such as stock 4 without its rental row.
    EXPECT_FALSE(r.problems.empty());
}

}  // namespace
