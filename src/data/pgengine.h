#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "data/dbconn.h"
#include "data/serversettings.h"

struct pg_conn;
struct pg_result;

namespace rentora {

// A statement of the program's own dialect, turned into PostgreSQL's.
struct pgstatement {
    std::string sql;
    bool returning = false;  // an insert that hands back its new row's rowid
    // The rows of "select * from T ..." come a page at a time, in rowid order, so
    // that a cursor which reads one row does not bring the whole table over.
    // `paged` takes the statement's values, then the last key seen and the page size.
    std::string paged;
    int values = 0;
};

// ? becomes $1..$n (outside quotes); "select [rowid,] * from T" names T's own
// columns, so that the insertion-order column stays out of the screens' rows;
// an insert hands back its rowid for lastrowid().
pgstatement pg_translate(const std::string& sql);

// What a tap is told of each statement before it goes to the server.
struct tapped {
    const std::string& sql;  // as the server gets it
    const dbparams& params;
    bool write;  // a statement of a write transaction that changes data, or its end
};

// Asked before each statement on any session of this process: false cuts that
// session off the server for real, as a server that goes away mid-action
// would. Tests and the bench arm it; it is process-wide for the same reason a
// registered file-system layer of the engine is.
void set_statement_tap(bool (*tap)(void*, const tapped&), void* arg);

class pgsession;

// The rows of one statement, read one at a time.
class pgcursor {
public:
    pgcursor(pgsession& session, pgstatement statement, const dbparams& params);
    ~pgcursor();
    pgcursor(const pgcursor&) = delete;
    pgcursor& operator=(const pgcursor&) = delete;

    bool step();
    int columns() const;
    std::string name(int column) const;
    std::optional<std::string> get(int column) const;
    // The text of a column in place; valid until the next step. Null reads as empty.
    std::string_view view(int column) const;
    bool null(int column) const;
    long long integer(int column) const;
    // Back to the start: the statement runs again, with the same values or
    // with other ones, at the next step, as the file's engine does it.
    void rerun();
    void rerun(const dbparams& params);
    // The same with one whole number changed at `at` (from 1).
    void rebind(int at, long long value);

private:
    pgsession& session_;
    pgstatement statement_;
    dbparams params_;
    void page(long long after) const;
    // Runs the statement if it has not run since the last rerun().
    void ensure() const;

    mutable pg_result* result_ = nullptr;
    mutable int row_ = -1;
    mutable int pagesize_ = 0;
    mutable int columns_ = 0;
};

// One connection to the shop's server.
class pgsession {
public:
    explicit pgsession(const serversettings& where);
    ~pgsession();
    pgsession(const pgsession&) = delete;
    pgsession& operator=(const pgsession&) = delete;

    // True while the server is there; a broken session is replaced at the next action.
    bool healthy() const;
    int execute(const std::string& sql, const dbparams& params = {});
    long long lastrowid() const { return lastrowid_; }
    // BEGIN, then the shop's lock: held alone for a write of the whole shop,
    // shared among the counter actions, which lock their own rows after it.
    void beginwrite(writescope scope);
    void beginread();
    // Inside a transaction the program began (a write or a read).
    bool intransaction() const { return intxn_; }

    pg_result* run(const pgstatement& st, const dbparams& params);
    // The program sends the same few statements again and again: each is turned once.
    const pgstatement& translated(const std::string& sql);

private:
    pg_conn* conn_ = nullptr;
    long long lastrowid_ = 0;
    bool writing_ = false;  // inside a write transaction
    bool intxn_ = false;
    std::unordered_map<std::string, pgstatement> translations_;
};

}  // namespace rentora
