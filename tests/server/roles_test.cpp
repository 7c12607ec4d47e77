// The counter role: the shop's rows, but never a journal line changed or a table altered.
#include <gtest/gtest.h>

#include <unistd.h>

#include "counter/counter.h"
#include "engine/server/pgroles.h"
#include "engine/server/pgschema.h"
#include "engine/server/serverengine.h"
#include "store/dblink.h"
#include "store/upgrade.h"
#include "testdb.h"

using namespace rentora;
using rentora::testing::fixedclock;
using rentora::testing::recordingmsg;
using rentora::testing::scriptedfolders;
using rentora::testing::testdb;

namespace {

// Two stores reach one database: t as the owner, till as the new role. What the role tries through
// till is counted through t, so a right the role lacks cannot blur the result.
TEST(counterrole, may_add_to_the_journals_but_never_change_a_line_or_a_table) {
    testdb t;
    if (!t.onserver()) GTEST_SKIP() << "needs the throwaway server";
    RENTORA_OWNER_ONLY(t);
    serversettings owner = *t.db().server();
    // Roles belong to the whole server and not to one database, so the process id keeps two runs
    // at once from sharing a name.
    const std::string role = "till_" + std::to_string(getpid());
    grant_counter_role(*t.db().connect(), role);
    serversettings counter = owner;
    counter.user = role;
    store till(t.folder(), testdb::dbpassword, pwcost::minimum());
    till.useserver(counter);
    // A counter's start finds the schema whole through its own narrower view of the catalogue.
    EXPECT_NO_THROW(upgrade_server_schema(till));
    t.addfilm("F1", "英雄", 5);
    {
        session shared;
        shared.curadmin = testdb::admin;
        recordingmsg msg;
        fixedclock clock;
        scriptedfolders folders;
        context ctx{till, shared, msg, clock, folders};
        counterform form;
        dblink link(till);
        counterdesk desk(ctx, form, link);
        // The desk works from the form, so the fields are filled before the click. This sale
        // leaves the single line of 30 that is looked for at the end.
        form.Label1.text = "销售光盘";
        form.txtselect = {control{"英雄"}, control{"张三"}};
        form.txtinfo[0].text = "F1";
        desk.label1_click();
        ASSERT_EQ(msg.last(), "销售光盘成功！！！");
    }
    // Added by the owner, so that the delete refused below has a row it could have taken and the
    // later count of 1 means something.
    t.exec("insert into 撤销记录 (交易号, 撤销号) values (1, 1)");
    const char* refused[] = {
        "update 交易记录 set 金额 = 0",
        "delete from 交易记录",
        "truncate 交易记录",
        "update 撤销记录 set 撤销号 = 2",
        "delete from 撤销记录",
        "update 交班记录 set 差额 = 0",
        "delete from 交班记录",
        "alter table 影片资料 add column 备注 text",
        "drop table 客户",
        "create table 另记 (x int)",
        "drop trigger \"交易记录_只许追加\" on 交易记录",
    };
    auto conn = till.connect();
    for (const char* sql : refused) {
        try {
            conn->execute(sql);
            ADD_FAILURE() << "the counter role may: " << sql;
        } catch (const dberror& e) {
            // The kind is checked and not just the throw, or a mistyped table name would pass for
            // a refusal.
            EXPECT_EQ(e.what_kind(), dberror::kind::norights) << sql << ": " << e.what();
        }
    }
    // Even a right granted by mistake does not let a line change: the trigger refuses.
    t.exec("grant update, delete on 交易记录 to " + quoteid(role));
    for (const char* sql : {"update 交易记录 set 金额 = 0", "delete from 交易记录"}) {
        try {
            conn->execute(sql);
            ADD_FAILURE() << "the counter role may: " << sql;
        } catch (const dberror& e) {
            EXPECT_EQ(e.what_kind(), dberror::kind::norights) << sql << ": " << e.what();
            // A missing right and the trigger both give norights; only the message shows that the
            // statement got past the grant and was stopped by the trigger.
            EXPECT_NE(std::string(e.what()).find("are kept as they are"), std::string::npos) << sql << ": " << e.what();
        }
    }
    EXPECT_EQ(t.value("select 金额 from 交易记录"), "30");
    EXPECT_EQ(t.count("交易记录"), 1);
    EXPECT_EQ(t.count("撤销记录"), 1);
    // The owner still may, as migrate --force and a restore of the server do.
    t.exec("delete from 撤销记录");
    EXPECT_EQ(t.count("撤销记录"), 0);
}

TEST(counterrole, a_name_that_could_change_the_statements_is_refused) {
    // PostgreSQL takes no parameter for a role's name in a grant, so it has to stand in the
    // statement's text. The builder throws by itself, also for a caller who did not ask
    // counter_role_name first.
    for (const char* name : {"", "Till", "till; drop table 客户", "till\"", "9till", "柜台"}) {
        EXPECT_FALSE(counter_role_name(name)) << name;
        EXPECT_THROW(counter_role_statements(name), dberror) << name;
    }
    EXPECT_TRUE(counter_role_name("rentora_counter2"));
}

}  // namespace
