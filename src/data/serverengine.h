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

// A statement as the server gets it.
struct pgstatement {
    std::string sql;
    // The rows of a table read a page at a time: `paged` takes the statement's
    // values, then the last key seen and the page size.
    std::string paged;
    int values = 0;
};

// The program's statements mark their values with ?; the server's with $1..$n
// (a ? inside quotes is text). Nothing else of a statement is changed.
pgstatement pg_translate(const std::string& sql);

// The first keyword libpq shows as hidden ("*"): the one that carries the
// login password (the key's password of a TLS client certificate comes later).
const std::string& pg_secret_keyword();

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

// Throws the dberror of the kind the server's answer (or the connection's
// state, when there is none) says; `res` is cleared.
[[noreturn]] void raise_server_fault(pg_conn* conn, pg_result* res, const std::string& context);

// The setting a counter action's number travels in, read by the default of
// the journal's 动作号.
inline constexpr const char* action_setting = "rentora.action";

// The rows of one statement on the server, read one at a time.
class pgcursor final : public dbcursor {
public:
    pgcursor(pgsession& session, pgstatement statement, const dbparams& params);
    ~pgcursor() override;
    pgcursor(const pgcursor&) = delete;
    pgcursor& operator=(const pgcursor&) = delete;

    bool step() override;
    int columns() const override;
    std::string name(int column) const override;
    std::optional<std::string> get(int column) const override;
    // Null reads as empty.
    std::string_view view(int column) const override;
    bool null(int column) const override;
    long long integer(int column) const override;
    void append(int column, std::string& out) const override;
    // Back to the start: the statement runs again, with the same values or
    // with other ones, at the next step, as the file's engine does it.
    void reset() override;
    void rebind(const dbparams& params) override;
    void rebind(int at, long long value) override;

private:
    pgsession& session_;
    pgstatement statement_;
    dbparams params_;
    void page(long long after) const;
    // Runs the statement if it has not run since the last reset().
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
    // An insert of one row; gives the new row's rowid.
    long long insert(const std::string& sql, const dbparams& params);
    // Has the server parse and plan a statement, without running it.
    void check(const std::string& sql);
    // BEGIN, then the lock that lets one counter write at a time, as the file does.
    // BEGIN, then the shop's lock: held alone for a write of the whole shop,
    // shared among the counter actions, which lock their own rows after it.
    void beginwrite(writescope scope);
    void beginread();
    // Inside a transaction the program began (a write or a read).
    bool intransaction() const { return intxn_; }
    // The number of the counter action under way (32 hex digits), empty
    // outside one; its journal line carries it in 动作号.
    const std::string& action() const { return action_; }
    // Whether an action's journal line is on the server, asked on a session
    // of its own (this one may be gone); false when the server cannot say.
    bool kept(const std::string& action) const;

    pg_result* run(const pgstatement& st, const dbparams& params);
    // The connection itself, for the bench's raw libpq floor to send the
    // program's statements over the very same server process.
    pg_conn* handle() const { return conn_; }
    // The program sends the same few statements again and again: each is marked once.
    const pgstatement& translated(const std::string& sql);

private:
    serversettings where_;
    pg_conn* conn_ = nullptr;
    std::string action_;
    bool writing_ = false;  // inside a write transaction
    bool intxn_ = false;
    std::unordered_map<std::string, pgstatement> translations_;
};

// A session of its own that holds the server's automatic backup for this
// counter (a lock the server drops with the session, should the counter
// die); none when another counter's session holds it.
std::shared_ptr<pgsession> hold_server_backup(const serversettings& where);

// A connection to the shop's server: one session of the store's, while this
// connection holds it.
class serverengine final : public dbconn {
public:
    explicit serverengine(std::shared_ptr<pgsession> session) : session_(std::move(session)) {}

    std::unique_ptr<dbcursor> prepare(const std::string& sql, const dbparams& params) override;
    int execute(const std::string& sql, const dbparams& params = {}) override;
    void check(const std::string& sql) override { session_->check(sql); }
    long long insert(const std::string& sql, const dbparams& params) override;
    const char* words(const dbsql& statement) const override { return statement.server; }
    std::string columnlist(const std::string& table) const override;
    std::unique_ptr<dbcursor> tablerows(const std::string& table, const std::string& rest,
                                        const dbparams& params) override;
    void beginwrite(writescope scope = writescope::shop) override {
        recount_ = false;
        session_->beginwrite(scope);
    }
    void beginread() override { session_->beginread(); }
    void commit() override;
    void touch() override;
    bool hastable(const std::string& name) override;
    const char* unkept(const std::string& text) const override;
    void rowids_copied(const std::string& table) override;
    // Through COPY: the rows stream to the server in large writes, not one statement each.
    std::unique_ptr<rowsink> bulk(const std::string& table, const std::vector<std::string>& columns) override;
    std::vector<find::pick> pick(const std::string& column, const std::string& text) override;
    void reindex(const find::rebuildprogress& progress = {}) override;
    // Names another program wrote wait in the server's own queue, emptied by the commit of the transaction that filled
    // it.
    find::indexneed index_need() override { return find::indexneed::catchup; }
    long catch_up_index(const find::rebuildprogress& progress = {}) override;
    // The server's index is read through its own indexes, which it keeps sound itself.
    bool mark_index_broken() override { return false; }
    pgsession& session() const { return *session_; }

private:
    void drain();
    std::shared_ptr<pgsession> session_;
    bool draining_ = false;
    // Rows went in by COPY with the counting triggers off: the commit counts
    // and queues every name once, as a reindex does.
    bool recount_ = false;
    friend class pgcopy;
};

}  // namespace rentora
