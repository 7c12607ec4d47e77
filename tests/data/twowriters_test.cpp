// Two stores on one file, as the program and rentora-db are: a writer that
// finds the file taken waits for it instead of failing.
#include <gtest/gtest.h>
#include <sqlcipher/sqlite3.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "data/dberror.h"
#include "powervfs.h"
#include "store/dblink.h"
#include "testdb.h"

using namespace rentora;
using rentora::testing::testdb;

namespace {

// Takes a disc from the stock as a sale does: read it, write it less one.
void takeone(store& s) {
    dbtxn txn(s);
    dblink link(s);
    dbclose closer(link);
    link.opendb("select * from 影片资料 where 影片编号 = 'A1'");
    link.myrec.set("总数", std::to_string(std::stoll(link.myrec.text("总数")) - 1));
    link.myrec.update();
    link.closedb();
    txn.commit();
}

TEST(twowriters, a_writer_that_finds_a_transaction_running_waits_for_it_and_then_succeeds) {
    testdb t;
    t.addfilm("A1", "甲", 5);
    store other(t.folder(), testdb::dbpassword, pwcost::minimum());
    other.adoptkeys(t.db());

    std::mutex m;
    std::condition_variable cv;
    bool waiting = false, finished = false;
    rentora::testing::powervfs vfs;
    vfs.onlock = [&](int, int rc) {
        if (rc != SQLITE_BUSY) return;
        std::lock_guard lock(m);
        waiting = true;
        cv.notify_all();
    };

    dbtxn first(t.db());
    t.db().transaction_connection()->execute("update 影片资料 set 总数 = 10 where 影片编号 = 'A1'");
    std::string failure;
    std::thread second([&] {
        try {
            takeone(other);
        } catch (const dberror& e) {
            failure = e.what();
        }
        std::lock_guard lock(m);
        finished = true;
        cv.notify_all();
    });
    {
        // The second writer has found the file taken (or has given up).
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return waiting || finished; });
    }
    const bool ended_early = finished;
    first.commit();
    second.join();
    EXPECT_FALSE(ended_early) << "the second writer did not wait: " << failure;
    EXPECT_EQ(failure, "");
    EXPECT_EQ(t.value("select 总数 from 影片资料 where 影片编号 = 'A1'"), "9") << "both changes are kept";
}

}  // namespace
