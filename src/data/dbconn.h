#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "data/dberror.h"

struct sqlite3;
struct sqlite3_stmt;

namespace rentora {

// A value bound to a statement: Null, text, or a number.
using dbvalue = std::variant<std::monostate, std::string, long long, double>;
using dbparams = std::vector<dbvalue>;

// A prepared statement that finalises itself.
class dbstmt {
public:
    dbstmt() = default;
    dbstmt(sqlite3* db, const std::string& sql, const dbparams& params = {});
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
    explicit operator bool() const { return stmt_ != nullptr; }

private:
    void bind(const dbparams& params);
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
};

// One open connection to cd.mdb (the `mycon` of a link).
class dbconn {
public:
    explicit dbconn(sqlite3* db) : db_(db) {}
    ~dbconn();
    dbconn(const dbconn&) = delete;
    dbconn& operator=(const dbconn&) = delete;

    sqlite3* handle() const { return db_; }
    // Runs a statement that returns no rows; gives the number of rows changed.
    int execute(const std::string& sql, const dbparams& params = {});
    long long lastrowid() const;

private:
    sqlite3* db_;
};

// The kind of failure an engine result code means; a file that cannot be
// opened is missing only when it is not there.
dberror::kind engine_kind(int rc, bool file_exists);
// Throws the dberror that matches an engine result code.
[[noreturn]] void raise_engine(sqlite3* db, int rc, const std::string& context);

// "name" with embedded quotes doubled: for identifiers that come from the schema.
std::string quoteid(const std::string& name);

}  // namespace rentora
