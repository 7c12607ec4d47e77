// The connection lost at a sale's commit: the counter finds out on a new one
// whether the sale was kept, says which, and never keeps it twice.
#include <gtest/gtest.h>

#include <regex>

#include "counter/counter.h"
#include "cutproxy.h"
#include "engine/server/serverengine.h"
#include "serverdb.h"
#include "store/dblink.h"
#include "testdb.h"

using namespace rentora;
using rentora::testing::cutproxy;
using rentora::testing::fixedclock;
using rentora::testing::recordingmsg;
using rentora::testing::scriptedfolders;
using rentora::testing::testdb;

namespace {

TEST(lostanswer, a_sale_cut_at_its_commit_is_told_as_the_server_kept_it) {
    const struct {
        cutproxy::cut how;
        const char* said;
        const char* stock;
        long long lines;
    } cases[] = {
        {cutproxy::cut::after, "销售光盘成功！！！", "4", 1},
        {cutproxy::cut::before,
         "销售光盘失败，数据库没有任何改动。\n无法连接数据库服务器，本次操作没有完成，请稍后再试！！！", "5", 0},
    };
    for (const auto& c : cases) {
        testdb t;
        if (!t.onserver()) GTEST_SKIP() << "needs the throwaway server";
        t.addfilm("F1", "英雄", 5);
        cutproxy proxy(rentora::testing::test_server()->host + "/.s.PGSQL.5432");
        serversettings where = *t.db().server();
        where.host = "127.0.0.1";
        where.port = std::to_string(proxy.port());
        store db(t.folder(), testdb::dbpassword, pwcost::minimum());
        db.useserver(where);
        session shared;
        shared.curadmin = testdb::admin;
        recordingmsg msg;
        fixedclock clock;
        scriptedfolders folders;
        context ctx{db, shared, msg, clock, folders};
        counterform form;
        dblink link(db);
        counterdesk desk(ctx, form, link);
        form.Label1.text = "销售光盘";
        form.txtselect = {control{"英雄"}, control{"张三"}};
        form.txtinfo[0].text = "F1";
        proxy.arm(c.how);
        desk.label1_click();
        ASSERT_TRUE(proxy.fired());
        EXPECT_EQ(msg.last(), c.said);
        EXPECT_EQ(t.value("select 总数 from 影片资料"), c.stock);
        EXPECT_EQ(t.count("交易记录"), c.lines);
        if (c.lines == 0) continue;
        // The kept line carries its action's own number, which no second line may share.
        const std::string action = t.value("select 动作号 from 交易记录");
        EXPECT_TRUE(std::regex_match(action, std::regex("[0-9a-f]{32}"))) << action;
        try {
            t.exec("insert into 交易记录 (交易类型, 动作号) values ('销售', ?)", {dbvalue(action)});
            ADD_FAILURE() << "a second line of one action was kept";
        } catch (const dberror& e) {
            EXPECT_EQ(e.what_kind(), dberror::kind::duplicate);
        }
        // The counter goes on, on a new connection, with a number of the next action's own.
        desk.label1_click();
        EXPECT_EQ(msg.last(), "销售光盘成功！！！");
        EXPECT_EQ(t.value("select count(distinct 动作号) from 交易记录"), "2");
    }
}

}  // namespace
