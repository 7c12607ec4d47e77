#pragma once

#include <sqlcipher/sqlite3.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/dbconn.h"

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

}  // namespace rentora::reportsql
