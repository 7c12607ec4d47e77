#include "engine/server/serverindex.h"

#include "engine/server/serverfind.h"

namespace rentora {

std::vector<find::pick> serverindex::picks(const std::string& column, const std::string& text) {
    return server_pick(conn_, column, text);
}

void serverindex::rebuild(const find::rebuildprogress&) {
    recount_people(conn_);
    requeue_all_names(conn_);
    drain_name_queue(conn_);
}

// The whole queue, with what other programs wrote straight into the tables:
// a commit takes only its own transaction's part.
long serverindex::catch_up(const find::rebuildprogress&) {
    drain_name_queue(conn_);
    return 0;
}

}  // namespace rentora
