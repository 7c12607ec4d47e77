#include "admins/manger.h"
#include "harness.h"
#include "shell/ports.h"

namespace rentora::bench {

namespace {

// Ports that the search needs only to exist.
struct quietmsg : msgport {
    void show(const std::string&, icon) override {}
};
struct noclock : clockport {
    std::string today() const override { return "2026-12-22"; }
    std::string shortdate(const std::string& iso) const override { return iso; }
};
struct nofolders : folderport {
    std::optional<std::string> pick(const std::string&) override { return std::nullopt; }
};

}  // namespace

void admins_actions(std::vector<action>& out) {
    // The administrator screen's search by name: one open, one row, the fields
    // filled (the password hashes are not read, so no hash time is in it).
    out.push_back({"admin-search",
                   [](benchdb& b, int) {
                       session shared{"管理员查询", "店长"};
                       quietmsg msg;
                       noclock clock;
                       nofolders folders;
                       context ctx{b.db, shared, msg, clock, folders};
                       manger screen(ctx);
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
