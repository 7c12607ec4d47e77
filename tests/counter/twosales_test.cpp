// Two counters (the program and rentora-db, or two copies on a shared folder)
// selling the same film at the same moment: both sales count.
#include <gtest/gtest.h>
#include <sqlcipher/sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "counter/counter.h"
#include "powervfs.h"
#include "store/dblink.h"
#include "testdb.h"

using namespace rentora;
using rentora::testing::recordingmsg;
using rentora::testing::testdb;

namespace {

TEST(twosales, two_sales_of_one_film_that_both_read_the_stock_at_once_both_succeed) {
    testdb t;
    RENTORA_FILE_ONLY(t);
    t.addfilm("F1", "英雄", 5);
    store other(t.folder(), testdb::dbpassword, pwcost::minimum());
    other.adoptkeys(t.db());

    // The first sale to take the file for writing stops there until the second
    // has asked for it too. Where a sale may read before it asks to write, the
    // second has by then read the stock that the first is about to change.
    std::mutex m;
    std::condition_variable cv;
    std::set<std::thread::id> arrived;
    int done = 0;
    bool stuck = false;
    rentora::testing::powervfs vfs;
    vfs.onlock = [&](int level, int rc) {
        if (level != SQLITE_LOCK_RESERVED || (rc != SQLITE_OK && rc != SQLITE_BUSY)) return;
        std::unique_lock lock(m);
        if (!arrived.insert(std::this_thread::get_id()).second) return;
        cv.notify_all();
        if (rc != SQLITE_OK) return;
        // A guard against a hang only; the other sale asks at once.
        if (!cv.wait_for(lock, std::chrono::seconds(30), [&] { return arrived.size() == 2 || done > 0; })) stuck = true;
    };

    auto sell = [&](store& s, recordingmsg& msg) {
        session shared;
        rentora::testing::fixedclock clock;
        rentora::testing::scriptedfolders folders;
        context ctx{s, shared, msg, clock, folders};
        counterform form;
        form.Label1.text = "销售光盘";
        form.txtselect = {control{"英雄"}, control{"张三"}};
        form.txtinfo[0].text = "F1";
        dblink link(s);
        counterdesk desk(ctx, form, link);
        desk.label1_click();
        std::lock_guard lock(m);
        ++done;
        cv.notify_all();
    };
    recordingmsg one, two;
    std::thread a([&] { sell(t.db(), one); });
    std::thread b([&] { sell(other, two); });
    a.join();
    b.join();
    vfs.onlock = nullptr;
    EXPECT_FALSE(stuck);
    EXPECT_EQ(arrived.size(), 2u);
    EXPECT_EQ(one.last(), "销售光盘成功！！！");
    EXPECT_EQ(two.last(), "销售光盘成功！！！");
    EXPECT_EQ(t.value("select 总数 from 影片资料 where 影片编号 = 'F1'"), "3");
}

}  // namespace
