#include "data/pglocks.h"

#include "data/dbconn.h"
#include "data/pgengine.h"

namespace rentora {

namespace {

void lock(dbconn& conn, const char* sql, const dbparams& params) {
    if (conn.server() == nullptr) return;
    // The rows are not read here: the action's own statements read them after
    // the lock, each with a fresh view of what was committed.
    conn.server()->execute(sql, params);
}

}  // namespace

void lock_films_named(dbconn& conn, const std::string& name) {
    lock(conn, "select rowid from \"影片资料\" where \"影片名称\" = $1 order by rowid for update", {dbvalue(name)});
}

void lock_films_numbered(dbconn& conn, const std::string& number) {
    lock(conn, "select rowid from \"影片资料\" where \"影片编号\" = $1 order by rowid for update", {dbvalue(number)});
}

void lock_rentals(dbconn& conn, const std::string& customer, const std::string& number) {
    lock(conn, "select rowid from \"客户日志\" where \"客户姓名\" = $1 and \"影片编号\" = $2 order by rowid for update",
         {dbvalue(customer), dbvalue(number)});
}

void lock_journal_line(dbconn& conn, long long rowid) {
    lock(conn, "select rowid from \"交易记录\" where rowid = $1 for update", {dbvalue(rowid)});
}

}  // namespace rentora
