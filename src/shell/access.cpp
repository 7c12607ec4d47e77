/*
 * Looks the account up by row number at each call and compares its stored level with the senior
 * one; a number of zero or below, or no such row, gives false.
 */
#include "shell/access.h"

#include "data/dbconn.h"
#include "store/dblink.h"

namespace rentora {

bool issenior(dblink& link, long long adminrow) {
    if (adminrow <= 0) return false;
    dbclose closer(link);
    link.opendb("select * from 管理员 where rowid = ?", {dbvalue(adminrow)});
    return !link.myrec.eof() && link.myrec.text("级别") == senior_level;
}

bool issenior(dbconn& conn, long long adminrow) {
    if (adminrow <= 0) return false;
    dbstmt q(conn, "select 级别 from 管理员 where rowid = ?", {dbvalue(adminrow)});
    return q.step() && q.get(0).value_or("") == senior_level;
}

}  // namespace rentora
