#include "data/searchindex.h"

#include "data/dbconn.h"
#include "data/store.h"
#include "find/index.h"

namespace rentora {

void reindex(store& s) {
    dbtxn txn(s);
    find::rebuild(s.transaction_connection()->handle());
    txn.commit();
}

bool refresh_search_index(store& s) {
    {
        auto conn = s.connect();
        if (!find::stale(conn->handle())) return false;
    }
    reindex(s);
    return true;
}

}  // namespace rentora
