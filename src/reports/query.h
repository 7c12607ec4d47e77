#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/dbconn.h"

namespace rentora {
class store;
}

namespace rentora::reportsql {

// A read-only statement for the reports' long scans: columns are read in place,
// without a copy per cell, since a year of the journal is a million rows.
class scan {
public:
    scan(dbconn& conn, const char* sql, const dbparams& params) : stmt_(conn, sql, params) {}

    bool step() { return stmt_.step(); }
    std::string_view text(int column) const { return stmt_.view(column); }
    bool null(int column) const { return stmt_.null(column); }
    long long integer(int column) const { return stmt_.integer(column); }

private:
    dbstmt stmt_;
};

// The reading of one report: one read transaction, so that its counts and
// its rows agree even while a counter writes.
class reading {
public:
    explicit reading(std::shared_ptr<dbconn> conn);
    ~reading();
    dbconn& conn() { return *conn_; }

private:
    std::shared_ptr<dbconn> conn_;
};

long long count(dbconn& conn, const char* sql, const dbparams& params);

// Runs part(i, connection) for i from 0 to n - 1 at once, each on a connection
// of its own, and rethrows the first failure once all have ended. A long scan
// is bound by decrypting the pages of its index, which the parts share out;
// parts over disjoint ranges count a line written meanwhile once or not at all,
// as one scan would.
void inparts(store& s, std::size_t n, const std::function<void(std::size_t, dbconn&)>& part);
// How many parts a long scan is worth on this machine: one for a table of
// fewer rows than make the parts pay, judged by its highest rowid, and one on
// the server.
std::size_t parts(store& s, dbconn& conn, const char* table);
std::size_t parts(long long rows);
// The highest rowid of `table`, 0 when it is empty.
long long lastrow(dbconn& conn, const char* table);
// "?, ?, ?": the marks of `n` bound values, for a list after `in`.
std::string marks(std::size_t n);

}  // namespace rentora::reportsql
