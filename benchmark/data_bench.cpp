#include <sqlcipher/sqlite3.h>

#include "harness.h"
#include "store/dblink.h"
#include "store/demo.h"

namespace rentora::bench {

void data_actions(std::vector<action>& out) {
    // Open and close a link on a one-row query: the cost every action pays.
    out.push_back({"opendb",
                   [](benchdb& b, int) {
                       dblink link(b.db);
                       link.opendb("select * from 自定义");
                       link.closedb();
                   },
                   [](benchdb& b, int) {
                       sqlite3* db = rawopen(b);
                       rawexec(db, "select rowid, * from 自定义");
                       rawclose(db);
                   }});
    // The login's lookup of the account by name (the hash check itself is not timed).
    out.push_back({"login-lookup",
                   [](benchdb& b, int) {
                       dblink link(b.db);
                       link.opendb("select * from 管理员 where 名字 = ?", {dbvalue(std::string("店长"))});
                       for (; !link.myrec.eof(); link.myrec.movenext()) link.myrec.text("密码");
                       link.closedb();
                   },
                   [](benchdb& b, int) {
                       sqlite3* db = rawopen(b);
                       rawexec(db, "select rowid, * from 管理员 where 名字 = ?", {"店长"});
                       rawclose(db);
                   }});
}

}  // namespace rentora::bench
