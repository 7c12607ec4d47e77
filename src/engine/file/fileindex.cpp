/*
 * Runs name completion and index upkeep on the engine's own connection, asking for its handle anew
 * at each call.
 */
#include "engine/file/fileindex.h"

#include "engine/file/complete.h"
#include "engine/file/fileengine.h"
#include "engine/file/index.h"

namespace rentora {

// Only the fallback is told the column; the three named ones each have their own completion.
std::vector<find::pick> fileindex::picks(const std::string& column, const std::string& text) {
    sqlite3* db = file_.handle();
    if (column == "影片名称") return find::complete_films(db, text);
    if (column == "客户姓名") return find::complete_members(db, text);
    if (column == "名字") return find::complete_admins(db, text);
    return find::complete_people(db, column, text);
}

void fileindex::rebuild(const find::rebuildprogress& progress) { find::rebuild(file_.handle(), progress); }

find::indexneed fileindex::need() { return find::need(file_.handle()); }

long fileindex::catch_up(const find::rebuildprogress& progress) { return find::catch_up(file_.handle(), progress); }

// With index_version at 5, a stored 0 makes stale() true and a later attach() leave written names
// queued; the index rows stay until a rebuild.
bool fileindex::mark_broken() {
    file_.execute("update 检索状态 set 版本 = 0");
    return true;
}

}  // namespace rentora
