// A counter whose server cannot be reached at login is told so and stays on the login.
#include <gtest/gtest.h>

#include <functional>

#include "counter/counter.h"
#include "shell/login.h"
#include "store/dblink.h"
#include "testdb.h"

using namespace rentora;
using rentora::testing::fixedclock;
using rentora::testing::recordingmsg;
using rentora::testing::scriptedfolders;
using rentora::testing::tempfolder;

namespace {

// A login on the store as the counter does it; what it said, and whether it let the administrator in.
std::pair<bool, std::string> logon(store& db) {
    session shared;
    recordingmsg msg;
    fixedclock clock;
    scriptedfolders folders;
    context ctx{db, shared, msg, clock, folders};
    loadmadesk login(ctx);
    login.Text1[0].text = rentora::testing::testdb::admin;
    login.Text1[1].text = rentora::testing::testdb::adminpw;
    const bool in = login.qd_click();
    // The return value and the session must agree: a login that succeeds leaves a name in
    // curadmin, one that fails leaves it empty.
    EXPECT_EQ(in, !shared.curadmin.empty());
    return {in, msg.last()};
}

// A counter whose server is a socket folder where no server listens.
struct offline {
    // Members are built in this order: db needs the folder's path, and ctx needs the members above
    // it. The tests read o.msg and o.shared to see what a desk built on ctx did.
    tempfolder folder;
    store db{folder.path(), "jq", pwcost::minimum()};
    session shared;
    recordingmsg msg;
    fixedclock clock;
    scriptedfolders folders;
    context ctx{db, shared, msg, clock, folders};
    offline() {
        serversettings nowhere;
        // Nothing here creates this path under the temporary folder, so connecting fails without
        // the throwaway server, and the tests that use offline need no skip.
        nowhere.host = (folder.path() / "no-server-here").string();
        nowhere.user = "rentora";
        nowhere.dbname = "shop";
        db.useserver(nowhere);
    }
};

}  // namespace

TEST(serverlogin, an_unreachable_server_is_told_and_the_login_stays) {
    offline o;
    auto& msg = o.msg;
    auto& shared = o.shared;
    loadmadesk login(o.ctx);
    login.Text1[0].text = "店长";
    login.Text1[1].text = "Secret1";
    EXPECT_FALSE(login.qd_click());
    EXPECT_EQ(msg.last(), "无法连接数据库服务器，本次操作没有完成，请稍后再试！！！");
    EXPECT_TRUE(shared.curadmin.empty());
    EXPECT_EQ(login.Text1[0].text, "店长");  // what was typed stays for the next try
}

TEST(serverlogin, a_reachable_server_logs_the_administrator_in) {
    rentora::testing::testdb t;
    if (!t.onserver()) GTEST_SKIP() << "needs the throwaway server";
    loadmadesk login(t.ctx());
    login.Text1[0].text = rentora::testing::testdb::admin;
    login.Text1[1].text = rentora::testing::testdb::adminpw;
    EXPECT_TRUE(login.qd_click());
    EXPECT_EQ(t.shared.curadmin, rentora::testing::testdb::admin);
}

TEST(serverlogin, a_server_that_refuses_the_settings_says_which_one) {
    rentora::testing::testdb t;
    if (!t.onserver()) GTEST_SKIP() << "needs the throwaway server";
    // Each case spoils one setting of an otherwise working server and expects the message for that
    // one: a wrong dbname must be told as a missing database, not as a missing user or an
    // unreachable server.
    const std::pair<std::function<void(serversettings&)>, const char*> cases[] = {
        {[](serversettings& s) { s.dbname = "no_such_shop"; },
         "数据库服务器上没有 rentora.ini 中 [server] 所写的数据库，请检查这项设置！！！"},
        {[](serversettings& s) { s.user = "no_such_clerk"; },
         "数据库服务器上没有 rentora.ini 中 [server] 所写的用户，请检查这项设置！！！"},
    };
    for (const auto& [change, told] : cases) {
        // The change is made to a copy and used by a second store on the same folder, so t.db()
        // keeps its settings and the next case starts from them again.
        serversettings wrong = *t.db().server();
        change(wrong);
        store db(t.folder(), "jq", pwcost::minimum());
        db.useserver(wrong);
        EXPECT_EQ(logon(db), std::make_pair(false, std::string(told)));
    }
}

// Here the failure comes after the login: the desk gets a context and a link on the same
// unreachable store. The lookup must end in the message a failed login gives, since an answer of
// no such film would pass off a lost connection as a fact about the stock.
TEST(serverlogin, a_counter_lookup_on_an_unreachable_server_says_so_rather_than_no_such_film) {
    offline o;
    counterform form;
    dblink link(o.db);
    counterdesk desk(o.ctx, form, link);
    form.txtselect[0].text = "英雄";
    form.txtselect[1].text = "张三";
    desk.search_click();
    EXPECT_EQ(o.msg.last(), "无法连接数据库服务器，本次操作没有完成，请稍后再试！！！");
}
