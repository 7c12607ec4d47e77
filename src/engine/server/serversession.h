#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "data/dbconn.h"
#include "engine/server/serversettings.h"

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
    // A select changes nothing (what a tap is told).
    bool reads = false;
};

// The program's statements mark their values with ?; the server's with $1..$n
// (a ? inside quotes is text). Nothing else of a statement is changed.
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

// The setting a counter action's number travels in, read by the default of
// the journal's 动作号.
inline constexpr const char* action_setting = "rentora.action";

// What the program began on a session and has not ended yet.
enum class pgtxn { none, read, write, counter };

// One connection to the shop's server: its settings, the transaction the
// program began on it, and the statements the server has already parsed for
// it. Statements whose answers no one waits for (a transaction's start) go
// with the next one that is answered, in one round trip.
class pgsession {
public:
    explicit pgsession(const serversettings& where);
    ~pgsession();
    pgsession(const pgsession&) = delete;
    pgsession& operator=(const pgsession&) = delete;

    // True while the server is there; a broken session is replaced at the next action.
    bool healthy() const;
    int execute(const std::string& sql, const dbparams& params = {});
    // A statement whose answer no one waits for: it goes with the next one
    // that is answered (or the commit), and its failure shows there.
    void defer(const std::string& sql, const dbparams& params);
    // An insert of one row; gives the new row's rowid.
    long long insert(const std::string& sql, const dbparams& params);
    // Has the server parse and plan a statement, without running it.
    void check(const std::string& sql);
    // BEGIN, then the shop's lock: held alone for a write of the whole shop,
    // shared among the counter actions, which lock their own rows after it.
    // Both go to the server with the action's first statement.
    void beginwrite(writescope scope);
    void beginread();
    // COMMIT; the transaction is over whether or not its answer comes back.
    void commit();
    // A counter action's COMMIT, sent with `last` (a read of one row, whose
    // first column it gives): one round trip for both.
    std::string commit_after(const std::string& last);
    // ROLLBACK of whatever is open; nothing when nothing is.
    void rollback();
    // Inside a transaction (one the program began, or one begun by its text).
    bool intransaction() const;
    pgtxn transaction() const { return txn_; }
    // The number of the counter action under way (32 hex digits), empty
    // outside one; its journal line carries it in 动作号.
    const std::string& action() const { return action_; }
    // Whether an action's journal line is on the server, asked on a session
    // of its own (this one may be gone); false when the server cannot say.
    bool kept(const std::string& action) const;

    // One statement, answered; the caller clears the result.
    pg_result* run(const pgstatement& st, const dbparams& params);
    // A statement with its values, as a pipeline sends it.
    struct call {
        pgstatement st;
        dbparams params;
        bool write = false;  // what the tap is told
    };
    // Statements sent at once in libpq's pipeline mode and answered together,
    // one round trip; the caller clears the results. The first that fails
    // throws, and the rest were not run: the server runs them as one
    // transaction (the caller's, if one is open, then failed until rolled back).
    std::vector<pg_result*> run_all(std::vector<call> statements);
    // Starts a COPY FROM STDIN, which has no place in a pipeline: what waits
    // to be sent goes first, on its own. The rows then go through handle().
    void begin_copy(const std::string& sql);
    // The connection itself, for the bench's raw libpq floor to send the
    // program's statements over the very same server process.
    pg_conn* handle() const { return conn_; }
    // The program sends the same few statements again and again: each is marked once.
    const pgstatement& translated(const std::string& sql);
    // How many statements the server keeps parsed for this session.
    std::size_t prepared() const { return prepared_.size(); }

private:
    friend std::shared_ptr<pgsession> hold_server_backup(const serversettings& where);
    std::vector<pg_result*> send(std::vector<call> batch);
    std::vector<pg_result*> pipeline(const std::vector<call>& batch, std::size_t from, std::size_t to);
    call made(const pgstatement& st, const dbparams& params) const;
    void ended();
    serversettings where_;
    pg_conn* conn_ = nullptr;
    std::string action_;
    pgtxn txn_ = pgtxn::none;
    // The start of a transaction and the statements deferred, not sent yet.
    std::vector<call> queued_;
    std::unordered_map<std::string, pgstatement> translations_;
    // The name each statement (its text and its values' types) was parsed under.
    std::unordered_map<std::string, std::string> prepared_;
    long long named_ = 0;
    // The last failure was a statement the server had let go: parsed again, it may pass.
    bool stale_ = false;
    // Holds the server's automatic backup: let go before the session closes,
    // so that the counter starting next finds it free, not still held by a
    // server process on its way out.
    bool holds_backup_ = false;
};

// A session of its own that holds the server's automatic backup for this
// counter (a lock the server drops with the session, should the counter
// die); none when another counter's session holds it.
std::shared_ptr<pgsession> hold_server_backup(const serversettings& where);

}  // namespace rentora
