#include "engine/file/fileengine.h"

#include <sqlcipher/sqlite3.h>

#include <charconv>
#include <filesystem>

#include "data/dberror.h"
#include "engine/file/index.h"

namespace rentora {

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
        case SQLITE_CONSTRAINT:
            // The program's tables hold no rule but the unique ones.
            return dberror::kind::duplicate;
        case SQLITE_FULL:
            return dberror::kind::full;
        case SQLITE_IOERR:
            return dberror::kind::diskio;
        case SQLITE_NOMEM:
            return dberror::kind::nomemory;
        case SQLITE_CORRUPT:
            return dberror::kind::damaged;
        default:
            break;
    }
    return dberror::kind::engine;
}

void raise_engine(sqlite3* db, int rc, const std::string& context) {
    const std::string message = context + ": " + (db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    bool exists = false;
    if (const char* name = db != nullptr ? sqlite3_db_filename(db, "main") : nullptr; name != nullptr && *name) {
        std::error_code ec;
        exists = std::filesystem::is_regular_file(name, ec);
    }
    throw dberror(engine_kind(rc, exists), message, rc);
}

bool engine_files_only() {
    static sqlite3_vfs* const own = sqlite3_vfs_find("unix");
    return own != nullptr && sqlite3_vfs_find(nullptr) == own;
}

void engine_defences(sqlite3* db) {
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    // The longest value is a memo or a full-text index segment of a large
    // shop, the longest statement the index's rebuild; the rest are far
    // above any statement of the program and far below the engine's defaults.
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, 64 << 20);
    sqlite3_limit(db, SQLITE_LIMIT_SQL_LENGTH, 1 << 20);
    sqlite3_limit(db, SQLITE_LIMIT_COLUMN, 200);
    sqlite3_limit(db, SQLITE_LIMIT_EXPR_DEPTH, 200);
    sqlite3_limit(db, SQLITE_LIMIT_COMPOUND_SELECT, 100);
    sqlite3_limit(db, SQLITE_LIMIT_FUNCTION_ARG, 16);
    sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 2);
    sqlite3_limit(db, SQLITE_LIMIT_TRIGGER_DEPTH, 10);
    sqlite3_limit(db, SQLITE_LIMIT_WORKER_THREADS, 0);
}

namespace {

// The cipher's own log writes English to the terminal (a damaged page's
// "hmac check failed" among it) beside the Chinese reason the program gives.
// Its level is the process's, and keying a connection may set it anew.
void quiet_engine(dbconn& conn) { conn.execute("PRAGMA cipher_log_level = NONE"); }

// A failure that leaves the connection in doubt: it is closed rather than
// kept for the next action. A refused row, a busy file or a statement the
// engine does not take leave it as it was.
bool leaves_doubt(int rc) {
    switch (rc & 0xff) {
        case SQLITE_CONSTRAINT:
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_ERROR:
            return false;
        default:
            return true;
    }
}

class filecursor final : public dbcursor {
public:
    filecursor(sqlite3* db, const std::string& sql, const dbparams& params, bool* failed = nullptr)
        : db_(db), failed_(failed) {
        const int rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &stmt_, nullptr);
        if (rc != SQLITE_OK) fail(rc, "prepare");
        bind(params);
    }
    ~filecursor() override { sqlite3_finalize(stmt_); }
    filecursor(const filecursor&) = delete;
    filecursor& operator=(const filecursor&) = delete;

    bool step() override {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        fail(rc, "step");
    }
    int columns() const override { return sqlite3_column_count(stmt_); }
    std::string name(int column) const override {
        const char* n = sqlite3_column_name(stmt_, column);
        return n != nullptr ? n : "";
    }
    std::optional<std::string> get(int column) const override {
        if (sqlite3_column_type(stmt_, column) == SQLITE_NULL) return std::nullopt;
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        const int size = sqlite3_column_bytes(stmt_, column);
        return std::string(text != nullptr ? text : "", static_cast<std::size_t>(size));
    }
    std::string_view view(int column) const override {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        if (p == nullptr) return {};
        return {p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))};
    }
    bool null(int column) const override { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
    long long integer(int column) const override { return sqlite3_column_int64(stmt_, column); }
    // A whole number is written out here rather than converted by the engine.
    void append(int column, std::string& out) const override {
        switch (sqlite3_column_type(stmt_, column)) {
            case SQLITE_NULL:
                return;
            case SQLITE_INTEGER: {
                char digits[24];
                const auto [end, ec] =
                    std::to_chars(digits, digits + sizeof digits, sqlite3_column_int64(stmt_, column));
                out.append(digits, end);
                return;
            }
            default: {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
                if (text != nullptr) out.append(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
            }
        }
    }
    void reset() override { sqlite3_reset(stmt_); }
    void rebind(int at, long long value) override {
        sqlite3_reset(stmt_);
        const int rc = sqlite3_bind_int64(stmt_, at, value);
        if (rc != SQLITE_OK) raise_engine(db_, rc, "bind");
    }
    void rebind(const dbparams& params) override {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
        bind(params);
    }

private:
    [[noreturn]] void fail(int rc, const char* what) {
        if (failed_ != nullptr && leaves_doubt(rc)) *failed_ = true;
        raise_engine(db_, rc, what);
    }
    void bind(const dbparams& params) {
        for (std::size_t i = 0; i < params.size(); ++i) {
            const int at = static_cast<int>(i) + 1;
            int brc = SQLITE_OK;
            const dbvalue& v = params[i];
            if (std::holds_alternative<std::monostate>(v)) {
                brc = sqlite3_bind_null(stmt_, at);
            } else if (const auto* s = std::get_if<std::string>(&v)) {
                brc = sqlite3_bind_text(stmt_, at, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
            } else if (const auto* n = std::get_if<long long>(&v)) {
                brc = sqlite3_bind_int64(stmt_, at, *n);
            } else {
                brc = sqlite3_bind_double(stmt_, at, std::get<double>(v));
            }
            if (brc != SQLITE_OK) raise_engine(db_, brc, "bind");
        }
    }

    sqlite3* db_;
    bool* failed_;
    sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace

std::unique_ptr<dbcursor> engine_cursor(sqlite3* db, const std::string& sql, const dbparams& params) {
    return std::make_unique<filecursor>(db, sql, params);
}

void engine_run(sqlite3* db, const std::string& sql, const dbparams& params) {
    filecursor statement(db, sql, params);
    while (statement.step()) {
    }
}

std::shared_ptr<fileengine> fileengine::open(const std::filesystem::path& path, const std::string& rawkey,
                                             const fileopening& how) {
    sqlite3* db = nullptr;
    // Each connection serves one thread, so the engine need not take a mutex
    // on every call made on it (a cell read makes three).
    const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    std::shared_ptr<fileengine> conn(new fileengine(db));
    if (rc != SQLITE_OK) raise_engine(db, rc, "open");
    if (how.guarded)
        engine_defences(db);
    else
        sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    if (sqlite3_key(db, rawkey.data(), static_cast<int>(rawkey.size())) != SQLITE_OK) {
        raise_engine(db, SQLITE_ERROR, "key");
    }
    quiet_engine(*conn);
    // A file of the first release, read until it is migrated.
    if (how.format == cipherformat::legacy) conn->execute("PRAGMA cipher_compatibility = 3");
    if (how.busy != nullptr) sqlite3_busy_handler(db, how.busy, how.busyarg);
    if (how.probe) conn->touch();
    if (how.guarded) {
        conn->execute("PRAGMA cell_size_check = ON");
        // A commit ends by removing the journal. Until the folder is synced too, a
        // power cut can bring the journal back, and the next open rolls back a
        // change whose success was already shown. EXTRA syncs the folder after
        // the removal: one more sync per commit.
        conn->execute("PRAGMA synchronous = EXTRA");
    }
    // Before the temporary triggers, which a change of it would drop.
    if (how.tempfiles) conn->execute("PRAGMA temp_store = FILE");
    // The index's views read names through the program's functions.
    find::attach(db);
    conn->noteindex();
    conn->salt_ = conn->salt();
    return conn;
}

std::string fileengine::salt() const {
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || file == nullptr ||
        file->pMethods == nullptr) {
        return {};
    }
    std::string out(salt_size, '\0');
    if (file->pMethods->xRead(file, out.data(), static_cast<int>(out.size()), 0) != SQLITE_OK) return {};
    return out;
}

bool fileengine::samesalt() const { return !salt_.empty() && salt() == salt_; }

void fileengine::noteindex() {
    filecursor q(db_, "select count(*) from temp.sqlite_master where type = 'trigger' and name = '检索待办_即办'", {});
    indexing_ = q.step() && q.integer(0) > 0;
}

bool fileengine::settle() {
    // The full-text tables keep statements of their own on the connection
    // for as long as it is open; no statement of the program's steps after
    // its connection is given back. One left running would hold the file's
    // read lock.
    for (sqlite3_stmt* st = sqlite3_next_stmt(db_, nullptr); st != nullptr; st = sqlite3_next_stmt(db_, st)) {
        if (sqlite3_stmt_busy(st)) sqlite3_reset(st);
    }
    if (sqlite3_get_autocommit(db_) == 0 && sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr) != SQLITE_OK) {
        return false;
    }
    return !failed_ && !changed_ && sqlite3_get_autocommit(db_) != 0;
}

void fileengine::resume() {
    if (indexing_) return;
    find::attach(db_);
    noteindex();
}

std::shared_ptr<fileengine> fileengine::create(const std::filesystem::path& path, const std::string& password) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    std::shared_ptr<fileengine> conn(new fileengine(db));
    if (rc != SQLITE_OK) raise_engine(db, rc, "create");
    engine_defences(db);
    rc = sqlite3_key(db, password.data(), static_cast<int>(password.size()));
    if (rc != SQLITE_OK) raise_engine(db, rc, "key");
    quiet_engine(*conn);
    return conn;
}

std::shared_ptr<fileengine> fileengine::scratch() {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    std::shared_ptr<fileengine> conn(new fileengine(db));
    if (rc != SQLITE_OK) raise_engine(db, rc, "scratch");
    return conn;
}

fileengine::~fileengine() {
    if (db_ != nullptr) sqlite3_close_v2(db_);
}

std::unique_ptr<dbcursor> fileengine::prepare(const std::string& sql, const dbparams& params) {
    return std::make_unique<filecursor>(db_, sql, params, &failed_);
}

int fileengine::execute(const std::string& sql, const dbparams& params) {
    filecursor stmt(db_, sql, params, &failed_);
    while (stmt.step()) {
    }
    return sqlite3_changes(db_);
}

void fileengine::filecheck(const std::string& sql) { filecursor(db_, sql, {}); }

long long fileengine::insert(const std::string& sql, const dbparams& params) {
    execute(sql, params);
    return sqlite3_last_insert_rowid(db_);
}

// The engine hands a table's rows back in rowid order unless an index leads.
std::unique_ptr<dbcursor> fileengine::tablerows(const std::string& table, const std::string& rest,
                                                const dbparams& params) {
    return prepare("select rowid, * from " + table + rest, params);
}

void fileengine::beginread() {
    execute("BEGIN");
    // The file is locked for reading at the first read, not at BEGIN. The
    // header's schema counter is the cheapest read that takes the lock: a
    // count of the schema's rows walks its pages, on every report.
    execute("PRAGMA schema_version");
}

void fileengine::beginwrite(writescope) { execute("BEGIN IMMEDIATE"); }

void fileengine::commit() { execute("COMMIT"); }

void fileengine::rollback() {
    if (sqlite3_get_autocommit(db_) == 0) execute("ROLLBACK");
}

void fileengine::touch() {
    filecursor q(db_, "select count(*) from sqlite_master", {}, &failed_);
    q.step();
}

bool fileengine::hastable(const std::string& name) {
    filecursor q(db_, "select count(*) from sqlite_master where type = 'table' and name = ?", {dbvalue(name)},
                 &failed_);
    return q.step() && q.integer(0) > 0;
}

void fileengine::rekey(const std::string& rawkey) {
    changed_ = true;
    const int rc = sqlite3_rekey(db_, rawkey.data(), static_cast<int>(rawkey.size()));
    if (rc != SQLITE_OK) raise_engine(db_, rc, "rekey");
}

void fileengine::attach_index() { find::attach(db_); }
void fileengine::detach_index() {
    changed_ = true;
    find::detach(db_);
}
bool fileengine::has_index() { return find::has_index(db_); }
void fileengine::pause_index() {
    changed_ = true;
    find::pause(db_);
}
bool fileengine::index_stale() { return find::stale(db_); }
void fileengine::drop_index() {
    changed_ = true;
    find::drop_index(db_);
}
void fileengine::rebuild_index() { find::rebuild(db_); }
bool fileengine::usetempfiles(bool files) {
    sqlite3_stmt* st = nullptr;
    bool before = false;
    if (sqlite3_prepare_v2(db_, "PRAGMA temp_store", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        before = sqlite3_column_int64(st, 0) == 1;
    sqlite3_finalize(st);
    execute(files ? "PRAGMA temp_store = FILE" : "PRAGMA temp_store = DEFAULT");
    // The change drops the connection's temporary triggers: the index's own is made again.
    find::attach(db_);
    return before;
}

}  // namespace rentora
