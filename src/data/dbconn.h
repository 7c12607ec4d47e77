#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "data/dberror.h"
#include "data/fileonly.h"
#include "data/nameindex.h"

namespace rentora {

// A value bound to a statement: Null, text, or a number.
using dbvalue = std::variant<std::monostate, std::string, long long, double>;
using dbparams = std::vector<dbvalue>;

// The rows of one prepared statement, read one at a time: each engine has its
// own kind (fileengine.h, serverengine.h). It runs at its first step, so that
// its values may still be bound until then.
class dbcursor {
public:
    virtual ~dbcursor() = default;
    // Steps once; true while a row is there.
    virtual bool step() = 0;
    virtual int columns() const = 0;
    virtual std::string name(int column) const = 0;
    virtual std::optional<std::string> get(int column) const = 0;
    // The text of a column in place, without a copy; valid until the next step.
    virtual std::string_view view(int column) const = 0;
    virtual bool null(int column) const = 0;
    virtual long long integer(int column) const = 0;
    // Appends the column's text to `out` without a string of its own.
    virtual void append(int column, std::string& out) const = 0;
    // Back to the start, with the same values.
    virtual void reset() = 0;
    // Back to the start with one whole number bound at `at` (from 1), the
    // other values staying bound.
    virtual void rebind(int at, long long value) = 0;
    // Back to the start with other values.
    virtual void rebind(const dbparams& params) = 0;
};

// What a write transaction keeps others from while it runs. The file has one
// writer at a time either way; on the server a counter action (sale, rental,
// return, undo) locks the rows it changes and so runs beside the other
// counters, while every other write still has the shop to itself.
enum class writescope { shop, rows };

// A statement whose words differ between the engines, both written where it
// is defined: the engine that runs it takes its own.
struct dbsql {
    const char* file;
    const char* server;
};

// Many rows for one table, taken the way its engine takes them fastest
// (prepared inserts on the file, COPY on the server), inside the caller's
// transaction. A fault in a row may show at `add` or only at `finish`;
// rows of a sink that never finished are not to be trusted, and the
// caller's transaction is rolled back.
class rowsink {
public:
    rowsink() = default;
    virtual ~rowsink() = default;
    rowsink(const rowsink&) = delete;
    rowsink& operator=(const rowsink&) = delete;
    // One row, its values in the order of the columns the sink was made for.
    virtual void add(const dbparams& row) = 0;
    virtual void finish() = 0;
};

// One open connection (the `mycon` of a link): to cd.mdb, or to the shop's
// server. Which one is decided once, when the store opens it; nothing above
// the engines asks.
class dbconn {
public:
    dbconn() = default;
    virtual ~dbconn() = default;
    dbconn(const dbconn&) = delete;
    dbconn& operator=(const dbconn&) = delete;

    virtual std::unique_ptr<dbcursor> prepare(const std::string& sql, const dbparams& params) = 0;
    // Runs a statement that returns no rows; gives the number of rows changed.
    virtual int execute(const std::string& sql, const dbparams& params = {}) = 0;
    // The same for a statement whose count no one reads: the server's engine
    // sends a counter action's with its next statement that is answered (its
    // failure shows there, and the action is undone whole); the file runs it at once.
    virtual void send(const std::string& sql, const dbparams& params = {}) { execute(sql, params); }
    // Prepares a statement without running it: it fails here as it would when run.
    virtual void check(const std::string& sql) = 0;
    // Runs an insert of one row; gives the new row's rowid.
    virtual long long insert(const std::string& sql, const dbparams& params) = 0;
    // This engine's words of a statement.
    virtual const char* words(const dbsql& statement) const = 0;
    // The select list of one of the program's tables: its own columns, in
    // their order, never the engine's row key.
    virtual std::string columnlist(const std::string& table) const = 0;
    // The rowid and the own columns of the rows of `table` that `rest` (empty,
    // or " where ...") lets through, in the order they were added; a reader
    // that reads a few rows of a large table brings no more of it over.
    virtual std::unique_ptr<dbcursor> tablerows(const std::string& table, const std::string& rest,
                                                const dbparams& params) = 0;
    // Starts a write transaction: one writer at a time on the file; on the
    // server, see writescope.
    virtual void beginwrite(writescope scope = writescope::shop) = 0;
    // Starts a read that sees one moment of the data until COMMIT.
    virtual void beginread() = 0;
    // Ends the write transaction the program began, keeping what it wrote.
    virtual void commit() = 0;
    // Ends the transaction the program began, dropping what it wrote.
    virtual void rollback() = 0;
    // One small read: a wrong password, or a server that has gone, shows here.
    virtual void touch() = 0;
    // True when the database holds a table of that name: an older file may
    // lack one that later versions added.
    virtual bool hastable(const std::string& name) = 0;
    // Why a text cannot be kept as it is (in the user's words), or none.
    virtual const char* unkept(const std::string& text) const = 0;
    // Rows were copied into `table` with their own rowids: a row added later
    // is numbered after them.
    virtual void rowids_copied(const std::string& table) = 0;
    // A sink for many rows of `table` into the quoted `columns`: a prepared
    // insert unless the engine has a faster way.
    virtual std::unique_ptr<rowsink> bulk(const std::string& table, const std::vector<std::string>& columns);
    // Its index of names, for find as you type (data/nameindex.h).
    virtual nameindex& names() = 0;
    // What only a file has (its index's tables, its bytes on the disc);
    // none on a server.
    virtual fileonly* file() { return nullptr; }
};

// A prepared statement that finalises itself, on either engine.
class dbstmt {
public:
    dbstmt() = default;
    dbstmt(dbconn& conn, const std::string& sql, const dbparams& params = {}) : cursor_(conn.prepare(sql, params)) {}
    explicit dbstmt(std::unique_ptr<dbcursor> cursor) : cursor_(std::move(cursor)) {}

    bool step() { return cursor_->step(); }
    int columns() const { return cursor_->columns(); }
    std::string name(int column) const { return cursor_->name(column); }
    std::optional<std::string> get(int column) const { return cursor_->get(column); }
    std::string_view view(int column) const { return cursor_->view(column); }
    bool null(int column) const { return cursor_->null(column); }
    long long integer(int column) const { return cursor_->integer(column); }
    void append(int column, std::string& out) const { cursor_->append(column, out); }
    void reset() {
        if (cursor_) cursor_->reset();
    }
    void rebind(int at, long long value) { cursor_->rebind(at, value); }
    void rebind(const dbparams& params) { cursor_->rebind(params); }
    explicit operator bool() const { return cursor_ != nullptr; }

private:
    std::unique_ptr<dbcursor> cursor_;
};

// "name" with embedded quotes doubled: for identifiers that come from the schema.
std::string quoteid(const std::string& name);

}  // namespace rentora
