#include "data/searchindex.h"

#include "data/dbconn.h"
#include "data/serverfind.h"
#include "data/store.h"
#include "find/index.h"

namespace rentora {

void reindex(store& s) {
    dbtxn txn(s);
    if (s.onserver()) {
        auto conn = s.transaction_connection();
        recount_people(*conn);
        requeue_all_names(*conn);
        return txn.commit();  // which fills them again
    }
    find::rebuild(s.transaction_connection()->handle());
    txn.commit();
}

bool refresh_search_index(store& s) {
    if (s.onserver()) {
        // Names another program wrote wait in the server's queue: filled now.
        dbtxn txn(s);
        txn.commit();
        return false;
    }
    {
        auto conn = s.connect();
        if (!find::stale(conn->handle())) return false;
    }
    reindex(s);
    return true;
}

}  // namespace rentora

namespace rentora {

std::vector<find::pick> pick_names(store& s, const std::string& column, const std::string& text) {
    if (text.empty()) return {};
    const bool known =
        column == "影片名称" || column == "客户姓名" || column == "名字" || column == "导演" || column == "演员";
    if (!known) return {};
    auto conn = s.connect();
    if (s.onserver()) return server_pick(*conn, column, text);
    sqlite3* db = conn->handle();
    if (column == "影片名称") return find::complete_films(db, text);
    if (column == "客户姓名") return find::complete_members(db, text);
    if (column == "名字") return find::complete_admins(db, text);
    return find::complete_people(db, column, text);
}

}  // namespace rentora
