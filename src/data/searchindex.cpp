#include "data/searchindex.h"

#include "data/dbconn.h"
#include "data/dberror.h"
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
        drain_name_queue(*conn);
        return txn.commit();
    }
    find::rebuild(s.transaction_connection()->handle());
    txn.commit();
}

bool refresh_search_index(store& s) {
    if (s.onserver()) {
        // Names another program wrote wait in the server's queue: filled now.
        dbtxn txn(s);
        drain_name_queue(*s.transaction_connection());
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

std::string pick_failed(store& s) {
    if (!s.first_pick_failure()) return {};
    if (s.onserver()) return "候选名称暂时无法读取，请检查与服务器的连接";
    try {
        // Another version than the program's: the start-up check builds it anew.
        dbtxn txn(s);
        s.transaction_connection()->execute("update 检索状态 set 版本 = 0");
        txn.commit();
    } catch (const dberror&) {
        // A file that cannot be written now is told of by the next write.
    }
    return "候选名称无法读取：名称索引有误，下次启动程序时会重建";
}

}  // namespace rentora
