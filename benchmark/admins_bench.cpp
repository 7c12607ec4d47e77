#include "admins/mangerdesk.h"
#include "harness.h"
#include "shell/ports.h"

namespace rentora::bench {

void admins_actions(std::vector<action>& out) {
    // The administrator screen's search by name: one open, one row, the fields
    // filled (the password hashes are not read, so no hash time is in it).
    out.push_back({"admin-search",
                   [](benchdb& b, int) {
                       session shared{"管理员查询", "店长"};
                       quietmsg msg;
                       benchclock clock;
                       nofolders folders;
                       context ctx{b.db, shared, msg, clock, folders};
                       mangerdesk screen(ctx);
                       screen.txtselect[0].text = "店长";
                       screen.search_click();
                   },
                   [](benchdb& b, int) {
                       sqlite3* db = rawopen(b);
                       rawexec(db, "select rowid, * from 管理员 where 名字 = ?", {"店长"});
                       rawclose(db);
                   }});
}

}  // namespace rentora::bench
