#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "data/dberror.h"

struct sqlite3;
struct sqlite3_stmt;

namespace rentora {

class pgsession;
class pgcursor;
class dbconn;

// What a write transaction keeps others from while it runs. The file has one
// writer at a time either way; on the server a counter action (sale, rental,
// return, undo) locks the rows it changes and so runs beside the other
// counters, while every other write still has the shop to itself.
enum class writescope { shop, rows };

// A value bound to a statement: Null, text, or a number.
using dbvalue = std::variant<std::monostate, std::string, long long, double>;
using dbparams = std::vector<dbvalue>;

// A prepared statement that finalises itself.
class dbstmt {
public:
    dbstmt();
    dbstmt(sqlite3* db, const std::string& sql, const dbparams& params = {});
    // A statement on either engine: the connection knows which one it is.
    dbstmt(dbconn& conn, const std::string& sql, const dbparams& params = {});
    ~dbstmt();
    dbstmt(dbstmt&& other) noexcept;
    dbstmt& operator=(dbstmt&& other) noexcept;
    dbstmt(const dbstmt&) = delete;
    dbstmt& operator=(const dbstmt&) = delete;

    // Steps once; true while a row is there.
    bool step();
    int columns() const;
    std::string name(int column) const;
    std::optional<std::string> get(int column) const;
    // The text of a column in place, without a copy; valid until the next step.
    std::string_view view(int column) const;
    bool null(int column) const;
    long long integer(int column) const;
    // Appends the column's text to `out` without a string of its own; a
    // whole number is written out here rather than converted by the engine.
    void append(int column, std::string& out) const;
    void reset();
    // Resets the statement and binds one whole number at `at` (from 1), the
    // other values staying bound.
    void rebind(int at, long long value);
    // Runs the same statement again with other values.
    void rebind(const dbparams& params);
    explicit operator bool() const { return stmt_ != nullptr || pg_ != nullptr; }

private:
    void bind(const dbparams& params);
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    std::unique_ptr<pgcursor> pg_;
};

// One open connection (the `mycon` of a link): to cd.mdb, or to the shop's
// server. Nothing above the data layer asks which.
class dbconn {
public:
    explicit dbconn(sqlite3* db) : db_(db) {}
    explicit dbconn(std::shared_ptr<pgsession> server);
    ~dbconn();
    dbconn(const dbconn&) = delete;
    dbconn& operator=(const dbconn&) = delete;

    // The file's own handle, for what only a file has (keys, backup, its schema); none on a server.
    sqlite3* handle() const { return db_; }
    pgsession* server() const { return pg_.get(); }
    // Runs a statement that returns no rows; gives the number of rows changed.
    int execute(const std::string& sql, const dbparams& params = {});
    long long lastrowid() const;
    // Starts a write transaction: one writer at a time on the file; on the
    // server, see writescope.
    void beginwrite(writescope scope = writescope::shop);
    // Starts a read that sees one moment of the data until COMMIT.
    void beginread();

private:
    sqlite3* db_ = nullptr;
    std::shared_ptr<pgsession> pg_;
    bool draining_ = false;
};

// The kind of failure an engine result code means; a file that cannot be
// opened is missing only when it is not there.
dberror::kind engine_kind(int rc, bool file_exists);
// Throws the dberror that matches an engine result code.
[[noreturn]] void raise_engine(sqlite3* db, int rc, const std::string& context);

// The engine's own guards against a file made to attack it, set on every
// connection before its first statement: no writes to the schema or to a
// full-text index's own tables but through the engine, no function of the
// program run from a file's views or triggers unless it is harmless, every
// cell's size checked as it is read, and limits that fit the program's own statements.
void engine_defences(sqlite3* db);

// "name" with embedded quotes doubled: for identifiers that come from the schema.
std::string quoteid(const std::string& name);

}  // namespace rentora
