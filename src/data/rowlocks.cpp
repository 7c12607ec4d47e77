#include "data/rowlocks.h"

#include "data/dbconn.h"

namespace rentora {

namespace {

// The file has no words for a row lock: its write transaction has the file
// to itself. The rows are not read here: the action's own statements read
// them after the lock, each with a fresh view of what was committed.
void lock(dbconn& conn, const dbsql& sql, const dbparams& params) {
    const char* words = conn.words(sql);
    if (*words != '\0') conn.send(words, params);
}

}  // namespace

void lock_films_named(dbconn& conn, const std::string& name) {
    lock(conn, {"", "select rowid from 影片资料 where 影片名称 = ? order by rowid for update"}, {dbvalue(name)});
}

void lock_films_numbered(dbconn& conn, const std::string& number) {
    lock(conn, {"", "select rowid from 影片资料 where 影片编号 = ? order by rowid for update"}, {dbvalue(number)});
}

void lock_rentals(dbconn& conn, const std::string& customer, const std::string& number) {
    lock(conn, {"", "select rowid from 客户日志 where 客户姓名 = ? and 影片编号 = ? order by rowid for update"},
         {dbvalue(customer), dbvalue(number)});
}

// A row lock needs the right to change the row, which a counter has not on the
// journal: the line is taken by a lock of its number instead, in the space of
// two-number keys, apart from the writers' one-number lock.
void lock_journal_line(dbconn& conn, long long rowid) {
    lock(conn, {"", "select pg_advisory_xact_lock((?::bigint >> 31)::int, (?::bigint & 2147483647)::int)"},
         {dbvalue(rowid), dbvalue(rowid)});
}

}  // namespace rentora
