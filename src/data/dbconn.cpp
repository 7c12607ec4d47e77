/*
 * Runs SQL on one of two engines, an SQLCipher file through the sqlite3 calls or a server session
 * through pg_, and gives callers the same rows, counts and errors from both. A dbconn with pg_ set
 * passes its work to the server, and a dbstmt made on it holds a pgcursor instead of a sqlite3
 * statement, so the methods test pg_ before they touch stmt_ or db_. Values are bound when a
 * statement is made, rows come from step, and the column readers give the row that step last
 * reached. Failed prepares, binds and steps on the file end in raise_engine, which throws a
 * dberror whose kind callers can tell apart.
 */
#include "data/dbconn.h"

#include <sqlcipher/sqlite3.h>

#include <charconv>
#include <filesystem>

#include "data/dberror.h"
#include "data/pgengine.h"
#include "data/serverfind.h"

namespace rentora {

// The low byte of an extended result code is its primary code, so the detailed variants fall into
// the same cases: SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff is 5, SQLITE_BUSY.
dberror::kind engine_kind(int rc, bool file_exists) {
    switch (rc & 0xff) {
        case SQLITE_NOTADB:
            return dberror::kind::wrongkey;
        case SQLITE_CANTOPEN:
            // The file is there, so what failed is a file beside it: the journal in a
            // folder that takes no new files.
            return file_exists ? dberror::kind::notwritable : dberror::kind::missing;
        case SQLITE_READONLY:
            return dberror::kind::readonly;
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return dberror::kind::notwritable;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return dberror::kind::busy;
        default:
            break;
    }
    return dberror::kind::engine;
}

// Never returns, which is why step can end with a call to it. A null db is allowed: the message
// then comes from rc alone and the file counts as absent.
void raise_engine(sqlite3* db, int rc, const std::string& context) {
    const std::string message = context + ": " + (db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    bool exists = false;
    // The name is null or empty for a database with no file behind it, such as one in memory. The
    // error_code overload keeps a failing file check from throwing in place of the engine's error.
    if (const char* name = db != nullptr ? sqlite3_db_filename(db, "main") : nullptr; name != nullptr && *name) {
        std::error_code ec;
        exists = std::filesystem::is_regular_file(name, ec);
    }
    throw dberror(engine_kind(rc, exists), message, rc);
}

void engine_defences(sqlite3* db) {
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    // The longest value is a memo or a full-text index segment of a large
    // shop, the longest statement the index's rebuild; the rest are far
    // above any statement of the program and far below the engine's defaults.
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, 64 << 20);
    // 1 << 20 is 1,048,576 bytes of SQL text, against 64 << 20, or 67,108,864 bytes, for one value
    // or row.
    sqlite3_limit(db, SQLITE_LIMIT_SQL_LENGTH, 1 << 20);
    sqlite3_limit(db, SQLITE_LIMIT_COLUMN, 200);
    sqlite3_limit(db, SQLITE_LIMIT_EXPR_DEPTH, 200);
    sqlite3_limit(db, SQLITE_LIMIT_COMPOUND_SELECT, 100);
    sqlite3_limit(db, SQLITE_LIMIT_FUNCTION_ARG, 16);
    sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 2);
    sqlite3_limit(db, SQLITE_LIMIT_TRIGGER_DEPTH, 10);
    sqlite3_limit(db, SQLITE_LIMIT_WORKER_THREADS, 0);
}

// Doubling the inner quotes keeps the name one identifier: a"b becomes "a""b".
std::string quoteid(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

dbstmt::dbstmt(sqlite3* db, const std::string& sql, const dbparams& params) : db_(db) {
    const int rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &stmt_, nullptr);
    if (rc != SQLITE_OK) raise_engine(db, rc, "prepare");
    bind(params);
}

dbstmt::dbstmt(dbconn& conn, const std::string& sql, const dbparams& params) : db_(conn.handle()) {
    if (conn.server() != nullptr) {
        pg_ = std::make_unique<pgcursor>(*conn.server(), conn.server()->translated(sql), params);
        return;
    }
    const int rc = sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &stmt_, nullptr);
    if (rc != SQLITE_OK) raise_engine(db_, rc, "prepare");
    bind(params);
}

// The reset must come first, since SQLite refuses to bind to a statement that is still being
// stepped. Clearing the bindings makes a shorter list leave the remaining placeholders null
// instead of keeping their old values.
void dbstmt::rebind(const dbparams& params) {
    if (pg_) return pg_->rerun(params);
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    bind(params);
}

// Placeholders count from 1 and the vector from 0. A value too many fails as out of range and
// throws; a placeholder without a value reads as null.
void dbstmt::bind(const dbparams& params) {
    for (std::size_t i = 0; i < params.size(); ++i) {
        const int at = static_cast<int>(i) + 1;
        int brc = SQLITE_OK;
        const dbvalue& v = params[i];
        if (std::holds_alternative<std::monostate>(v)) {
            brc = sqlite3_bind_null(stmt_, at);
        } else if (const auto* s = std::get_if<std::string>(&v)) {
            // SQLITE_TRANSIENT makes SQLite copy the text, because params is often a temporary
            // that is gone before the first step.
            brc = sqlite3_bind_text(stmt_, at, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
        } else if (const auto* n = std::get_if<long long>(&v)) {
            brc = sqlite3_bind_int64(stmt_, at, *n);
        } else {
            brc = sqlite3_bind_double(stmt_, at, std::get<double>(v));
        }
        if (brc != SQLITE_OK) {
            raise_engine(db_, brc, "bind");
        }
    }
}

dbstmt::dbstmt() = default;

dbstmt::~dbstmt() {
    if (stmt_ != nullptr) sqlite3_finalize(stmt_);
}

dbstmt::dbstmt(dbstmt&& other) noexcept : db_(other.db_), stmt_(other.stmt_), pg_(std::move(other.pg_)) {
    // Without this the moved-from object would finalize the same statement a second time.
    other.stmt_ = nullptr;
}

dbstmt& dbstmt::operator=(dbstmt&& other) noexcept {
    if (this != &other) {
        if (stmt_ != nullptr) sqlite3_finalize(stmt_);
        db_ = other.db_;
        stmt_ = other.stmt_;
        pg_ = std::move(other.pg_);
        other.stmt_ = nullptr;
    }
    return *this;
}

bool dbstmt::step() {
    if (pg_) return pg_->step();
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    raise_engine(db_, rc, "step");
}

int dbstmt::columns() const { return pg_ ? pg_->columns() : sqlite3_column_count(stmt_); }

std::string dbstmt::name(int column) const {
    if (pg_) return pg_->name(column);
    const char* n = sqlite3_column_name(stmt_, column);
    return n != nullptr ? n : "";
}

std::optional<std::string> dbstmt::get(int column) const {
    if (pg_) return pg_->get(column);
    // The type is asked before the text is read, since reading may convert the value. Null gives
    // nullopt, while empty text gives an empty string.
    if (sqlite3_column_type(stmt_, column) == SQLITE_NULL) return std::nullopt;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    // The size is taken after sqlite3_column_text, so it counts the bytes of the converted text,
    // and a zero byte inside the value does not cut it short.
    const int size = sqlite3_column_bytes(stmt_, column);
    return std::string(text != nullptr ? text : "", static_cast<std::size_t>(size));
}

std::string_view dbstmt::view(int column) const {
    if (pg_) return pg_->view(column);
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    // Null and empty text both come back as an empty view here; a caller that must tell them apart
    // asks null().
    if (p == nullptr) return {};
    return {p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))};
}

bool dbstmt::null(int column) const {
    return pg_ ? pg_->null(column) : sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

long long dbstmt::integer(int column) const { return pg_ ? pg_->integer(column) : sqlite3_column_int64(stmt_, column); }

void dbstmt::append(int column, std::string& out) const {
    if (pg_) {
        if (!pg_->null(column)) out.append(pg_->view(column));
        return;
    }
    switch (sqlite3_column_type(stmt_, column)) {
        case SQLITE_NULL:
            return;
        case SQLITE_INTEGER: {
            // The longest value, the smallest 64-bit integer, takes 20 characters with its sign,
            // so to_chars cannot run out of room and ec needs no test.
            char digits[24];
            const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, sqlite3_column_int64(stmt_, column));
            out.append(digits, end);
            return;
        }
        default: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
            if (text != nullptr) out.append(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
        }
    }
}

void dbstmt::rebind(int at, long long value) {
    if (pg_) return pg_->rebind(at, value);
    // The bindings are not cleared here, unlike in the other rebind, so the remaining values stay
    // for the next run.
    sqlite3_reset(stmt_);
    const int rc = sqlite3_bind_int64(stmt_, at, value);
    if (rc != SQLITE_OK) raise_engine(db_, rc, "bind");
}

void dbstmt::reset() {
    if (pg_) return pg_->rerun();
    if (stmt_ != nullptr) sqlite3_reset(stmt_);
}

dbconn::dbconn(std::shared_ptr<pgsession> server) : pg_(std::move(server)) {}

dbconn::~dbconn() {
    // With close_v2, a statement that outlives the connection stays valid, and the file is really
    // closed when the last one is finalized.
    if (db_ != nullptr) sqlite3_close_v2(db_);
}

int dbconn::execute(const std::string& sql, const dbparams& params) {
    if (pg_) {
        const int changed = pg_->execute(sql, params);
        // A change outside a transaction is its own commit: the names it wrote
        // get their initials at once, in a transaction of their own that takes
        // the whole queue, since its own part is already committed.
        if (changed > 0 && !pg_->intransaction() && !draining_) {
            // The drain is handed this same connection, so the flag stops an execute made inside
            // it from starting another drain.
            draining_ = true;
            try {
                pg_->beginwrite(writescope::shop);
                drain_name_queue(*this);
                pg_->execute("COMMIT");
            } catch (...) {
                // The caller's own change was committed before the drain began, so the rollback
                // takes back only the drain's work. An error from the rollback itself is dropped
                // so that the first error is the one rethrown.
                draining_ = false;
                if (pg_->intransaction()) {
                    try {
                        pg_->execute("ROLLBACK");
                    } catch (const dberror&) {
                    }
                }
                throw;
            }
            draining_ = false;
        }
        return changed;
    }
    dbstmt stmt(db_, sql, params);
    while (stmt.step()) {
    }
    // SQLite sets this count only on an insert, update or delete; after BEGIN or a select it still
    // holds the number from an earlier statement.
    return sqlite3_changes(db_);
}

long long dbconn::lastrowid() const { return pg_ ? pg_->lastrowid() : sqlite3_last_insert_rowid(db_); }

void dbconn::beginread() {
    if (pg_) return pg_->beginread();
    execute("BEGIN");
    // The file is locked for reading at the first read, not at BEGIN.
    execute("select count(*) from sqlite_master");
}

void dbconn::beginwrite(writescope scope) {
    if (pg_) return pg_->beginwrite(scope);
    // IMMEDIATE takes the write lock now, so a busy file shows here and not halfway through the
    // changes. The scope makes no difference on a file, which has one writer at a time.
    execute("BEGIN IMMEDIATE");
}

}  // namespace rentora
