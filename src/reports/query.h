#pragma once

#include <sqlcipher/sqlite3.h>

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
    scan(dbconn& conn, const char* sql, const dbparams& params);
    ~scan();
    scan(const scan&) = delete;
    scan& operator=(const scan&) = delete;

    bool step();
    std::string_view text(int column) const;
    bool null(int column) const;
    long long integer(int column) const;

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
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
// fewer rows than make the parts pay, judged by its highest rowid.
std::size_t parts(dbconn& conn, const char* table);

}  // namespace rentora::reportsql
