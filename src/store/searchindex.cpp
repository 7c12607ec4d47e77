/*
 * Keeps the index of names in step with the data and answers pick lists from it. A refresh asks
 * the index what it needs, then catches up in a transaction or hands over to reindex. A failed
 * pick can mark the index broken for a later start to rebuild.
 */
#include "store/searchindex.h"

#include "data/dbconn.h"
#include "data/dberror.h"
#include "store/store.h"

namespace rentora {

void reindex(store& s, const find::rebuildprogress& progress) {
    // Inside a transaction already running this joins it, and the commit below does nothing: the
    // outer one decides.
    dbtxn txn(s);
    s.transaction_connection()->names().rebuild(progress);
    txn.commit();
}

find::indexneed search_index_need(store& s) { return s.connect()->names().need(); }

bool refresh_search_index(store& s, indexrefresh* what, const find::rebuildprogress& progress) {
    indexrefresh done;
    const auto catching = [](find::indexneed n) {
        return n == find::indexneed::catchup || n == find::indexneed::long_catchup;
    };
    // Read without a transaction first, so a current index costs no write lock.
    find::indexneed need = search_index_need(s);
    if (catching(need)) {
        dbtxn txn(s);
        auto conn = s.transaction_connection();
        // Read again under the transaction: another copy may have caught up meanwhile.
        need = conn->names().need();
        if (catching(need)) done.caught_up = conn->names().catch_up(progress);
        txn.commit();
    }
    // Uses the newer reading: if catchup turned into rebuild meanwhile, the catch-up was skipped
    // and its transaction has ended before reindex opens another.
    if (need == find::indexneed::rebuild) {
        reindex(s, progress);
        done.rebuilt = true;
    }
    if (what) *what = done;
    return done.rebuilt;
}

std::vector<find::pick> pick_names(store& s, const std::string& column, const std::string& text) {
    if (text.empty()) return {};
    const bool known =
        column == "影片名称" || column == "客户姓名" || column == "名字" || column == "导演" || column == "演员";
    if (!known) return {};
    return s.connect()->names().picks(column, text);
}

std::string pick_failed(store& s) {
    // Later calls stop here, so the marking below is also tried only once per store.
    if (!s.first_pick_failure()) return {};
    if (!s.rebuilds_names_at_start()) return "候选名称暂时无法读取，请检查与服务器的连接";
    try {
        dbtxn txn(s);
        s.transaction_connection()->names().mark_broken();
        txn.commit();
    } catch (const dberror&) {
        // A file that cannot be written now is told of by the next write.
    }
    return "候选名称无法读取：名称索引有误，下次启动程序时会重建";
}

}  // namespace rentora
