#include "engine/server/serversession.h"

#include <libpq-fe.h>
#include <poll.h>
#include <sodium.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "data/dberror.h"
#include "engine/server/serverraise.h"

namespace rentora {

namespace {

// A number no other program is likely to lock: the writers' turn.
constexpr long long writer_lock = 0x52454e54;  // "RENT"

bool starts_with_word(const std::string& s, const char* word) {
    std::size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    for (std::size_t k = 0; word[k] != '\0'; ++k, ++i) {
        if (i >= s.size() || std::tolower(static_cast<unsigned char>(s[i])) != word[k]) return false;
    }
    return true;
}

std::string placeholders(const std::string& sql, int* count) {
    std::string out;
    out.reserve(sql.size() + 8);
    int& n = *count;
    n = 0;
    char quote = 0;
    for (char c : sql) {
        if (quote != 0) {
            if (c == quote) quote = 0;
            out += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
            out += c;
        } else if (c == '?') {
            out += "$" + std::to_string(++n);
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

std::string pg_sqlstate(pg_result* res) {
    const char* state = res != nullptr ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    return state != nullptr ? state : "";
}

void raise_pg(pg_conn* conn, pg_result* res, const std::string& context) {
    std::string message = context + ": ";
    message += res != nullptr ? PQresultErrorMessage(res) : PQerrorMessage(conn);
    const std::string code = pg_sqlstate(res);
    if (res != nullptr) PQclear(res);
    if (code == "23505") throw dberror(dberror::kind::duplicate, message);
    // Two actions that locked the same rows in another order: the server undid
    // this one whole, and the same action tried again goes through.
    if (code == "40P01" || code == "40001") throw dberror(dberror::kind::clash, message);
    // A row another counter holds past the wait (lock_timeout), or a counter's
    // statement past its bound (statement_timeout): the server undid it whole.
    if (code == "55P03" || code == "57014") throw dberror(dberror::kind::held, message);
    if (code == "42501") throw dberror(dberror::kind::norights, message);
    if (code.rfind("08", 0) == 0 || code == "57P01" || code == "57P02" || code == "57P03" || code.empty() ||
        PQstatus(conn) != CONNECTION_OK) {
        throw dberror(dberror::kind::server, message);
    }
    if (code == "53100") throw dberror(dberror::kind::full, message);
    if (code == "53200") throw dberror(dberror::kind::nomemory, message);
    throw dberror(dberror::kind::engine, message);
}

const std::string& pg_secret_keyword() {
    static const std::string keyword = [] {
        std::string found;
        PQconninfoOption* all = PQconndefaults();
        for (const PQconninfoOption* o = all; o != nullptr && o->keyword != nullptr && found.empty(); ++o) {
            if (o->dispchar != nullptr && std::strcmp(o->dispchar, "*") == 0) found = o->keyword;
        }
        PQconninfoFree(all);
        return found;
    }();
    return keyword;
}

pgstatement pg_translate(const std::string& sql) {
    pgstatement st;
    st.sql = placeholders(sql, &st.values);
    st.reads = starts_with_word(sql, "select");
    return st;
}

pgsession::pgsession(const serversettings& where) : where_(where) {
    const auto pairs = where.keywords();
    std::vector<const char*> keys, values;
    for (const auto& [k, v] : pairs) {
        keys.push_back(k.c_str());
        values.push_back(v.c_str());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    conn_ = PQconnectdbParams(keys.data(), values.data(), 0);
    if (conn_ == nullptr || PQstatus(conn_) != CONNECTION_OK) {
        const std::string why = conn_ != nullptr ? PQerrorMessage(conn_) : "out of memory";
        if (conn_ != nullptr) PQfinish(conn_);
        conn_ = nullptr;
        // A server that answers and refuses says why; the shop owner is told
        // which setting to look at, never the password itself.
        auto cause = dberror::kind::server;
        if (why.find("password authentication failed") != std::string::npos ||
            why.find("no password supplied") != std::string::npos) {
            cause = dberror::kind::badlogin;
        } else if (why.find("role \"") != std::string::npos && why.find("does not exist") != std::string::npos) {
            cause = dberror::kind::nouser;
        } else if (why.find("database \"") != std::string::npos && why.find("does not exist") != std::string::npos) {
            cause = dberror::kind::nodatabase;
        } else if (why.find("does not match host name") != std::string::npos) {
            cause = dberror::kind::wronghost;
        } else if (why.find("certificate verify failed") != std::string::npos ||
                   why.find("root certificate file") != std::string::npos) {
            cause = dberror::kind::untrusted;
        }
        throw dberror(cause, "cannot reach the server at " + where.where() + ": " + why);
    }
    PQsetClientEncoding(conn_, "UTF8");
    // The server's notices (a shutdown under way, say) are not for a counter's terminal.
    PQsetNoticeProcessor(
        conn_, [](void*, const char*) {}, nullptr);
}

pgsession::~pgsession() {
    if (conn_ == nullptr) return;
    if (holds_backup_ && PQstatus(conn_) == CONNECTION_OK) {
        const std::string unlock = "select pg_advisory_unlock(" + std::to_string(writer_lock) + ", 1)";
        PQclear(PQexec(conn_, unlock.c_str()));
    }
    PQfinish(conn_);
}

bool pgsession::healthy() const {
    if (conn_ == nullptr || PQstatus(conn_) != CONNECTION_OK) return false;
    // A session the server said nothing on since its last answer is still
    // there: one look at the socket, not three reads, before every action.
    pollfd idle{PQsocket(conn_), POLLIN, 0};
    if (poll(&idle, 1, 0) == 0) return true;
    // Reads what the server may have said while the session lay idle: a server
    // that restarted has closed it, and the next action then opens a new one.
    // A server that stopped sends its farewell first and closes after; the
    // close is seen by the read after the one that takes the farewell in.
    for (int i = 0; i < 3 && PQstatus(conn_) == CONNECTION_OK; ++i) {
        if (PQconsumeInput(conn_) == 0) break;
    }
    return PQstatus(conn_) == CONNECTION_OK;
}

bool pgsession::intransaction() const {
    if (txn_ != pgtxn::none) return true;
    const auto state = conn_ != nullptr ? PQtransactionStatus(conn_) : PQTRANS_UNKNOWN;
    return state == PQTRANS_INTRANS || state == PQTRANS_INERROR || state == PQTRANS_ACTIVE;
}

void pgsession::ended() {
    txn_ = pgtxn::none;
    queued_.clear();
    action_.clear();
}

pgsession::call pgsession::made(const pgstatement& st, const dbparams& params) const {
    const bool writing = txn_ == pgtxn::write || txn_ == pgtxn::counter;
    return call{st, params, writing && !st.reads};
}

const pgstatement& pgsession::translated(const std::string& sql) {
    if (auto it = translations_.find(sql); it != translations_.end()) return it->second;
    if (translations_.size() >= 512) translations_.clear();
    return translations_.emplace(sql, pg_translate(sql)).first->second;
}

int pgsession::execute(const std::string& sql, const dbparams& params) {
    pg_result* res = run(translated(sql), params);
    const char* n = PQcmdTuples(res);
    const int changed = (n != nullptr && *n != '\0') ? std::atoi(n) : 0;
    PQclear(res);
    return changed;
}

void pgsession::defer(const std::string& sql, const dbparams& params) {
    queued_.push_back(made(translated(sql), params));
}

void pgsession::check(const std::string& sql) {
    if (!queued_.empty()) {
        for (pg_result* r : send({})) PQclear(r);
    }
    pg_result* res = PQprepare(conn_, "", translated(sql).sql.c_str(), 0, nullptr);
    if (res == nullptr || PQresultStatus(res) != PGRES_COMMAND_OK) raise_pg(conn_, res, "prepare");
    PQclear(res);
}

long long pgsession::insert(const std::string& sql, const dbparams& params) {
    // The server's own way of telling an insert's new row.
    pg_result* res = run(translated(sql + " returning rowid"), params);
    const long long row = PQntuples(res) > 0 ? std::strtoll(PQgetvalue(res, 0, 0), nullptr, 10) : 0;
    PQclear(res);
    return row;
}

void pgsession::beginread() {
    queued_.push_back(made(translated("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"), {}));
    txn_ = pgtxn::read;
}

void pgsession::beginwrite(writescope scope) {
    queued_.push_back(made(translated("BEGIN"), {}));
    if (scope != writescope::rows) {
        queued_.push_back(made(translated("select pg_advisory_xact_lock(" + std::to_string(writer_lock) + ")"), {}));
        txn_ = pgtxn::write;
        return;
    }
    // A counter's action: each statement bounded as the file's wait is, and a
    // number of its own that its journal line takes (the column's default), so
    // that a counter which lost the commit's answer can ask whether it was kept.
    unsigned char id[16];
    randombytes_buf(id, sizeof id);
    static constexpr char hex[] = "0123456789abcdef";
    std::string action;
    for (unsigned char b : id) {
        action += hex[b >> 4];
        action += hex[b & 15];
    }
    queued_.push_back(
        made(translated("select pg_advisory_xact_lock_shared(" + std::to_string(writer_lock) +
                        "), set_config('statement_timeout', ?, true), set_config('" + action_setting + "', ?, true)"),
             {dbvalue(std::to_string(serversettings::wait_ms)), dbvalue(action)}));
    txn_ = pgtxn::counter;
    action_ = std::move(action);
}

namespace {

// A COMMIT the server answered with ROLLBACK: the transaction had failed
// before (a failure someone caught and went on from), and nothing of it is kept.
void require_committed(pg_result* res) {
    if (std::string_view(PQcmdStatus(res)) != "COMMIT") {
        PQclear(res);
        throw dberror(dberror::kind::engine, "the transaction failed before its commit and was undone");
    }
}

}  // namespace

void pgsession::commit() {
    // Whether or not it gets through, the transaction is over.
    struct over {
        pgsession& s;
        ~over() { s.ended(); }
    } done{*this};
    const bool writing = txn_ == pgtxn::write || txn_ == pgtxn::counter;
    auto results = run_all({call{translated("COMMIT"), {}, writing}});
    require_committed(results[0]);
    PQclear(results[0]);
}

std::string pgsession::commit_after(const std::string& last) {
    struct over {
        pgsession& s;
        ~over() { s.ended(); }
    } done{*this};
    const bool writing = txn_ == pgtxn::write || txn_ == pgtxn::counter;
    auto results = run_all({made(translated(last), {}), call{translated("COMMIT"), {}, writing}});
    std::string first;
    if (PQntuples(results[0]) > 0 && PQgetisnull(results[0], 0, 0) == 0) first = PQgetvalue(results[0], 0, 0);
    PQclear(results[0]);
    require_committed(results[1]);
    PQclear(results[1]);
    return first;
}

void pgsession::rollback() {
    const bool sent = conn_ != nullptr && PQtransactionStatus(conn_) != PQTRANS_IDLE;
    const bool writing = txn_ == pgtxn::write || txn_ == pgtxn::counter;
    queued_.clear();  // a start never sent needs no end
    if (!sent) {
        ended();
        return;
    }
    struct over {
        pgsession& s;
        ~over() { s.ended(); }
    } done{*this};
    for (pg_result* r : run_all({call{translated("ROLLBACK"), {}, writing}})) PQclear(r);
}

bool pgsession::kept(const std::string& action) const {
    try {
        pgsession fresh(where_);
        pg_result* res =
            fresh.run(fresh.translated("select count(*) from 交易记录 where 动作号 = ?"), {dbvalue(action)});
        const bool found = PQntuples(res) > 0 && std::strtoll(PQgetvalue(res, 0, 0), nullptr, 10) > 0;
        PQclear(res);
        return found;
    } catch (const dberror&) {
        return false;  // still gone: nothing can be told, and the action is taken as not done
    }
}

std::shared_ptr<pgsession> hold_server_backup(const serversettings& where) {
    auto held = std::make_shared<pgsession>(where);
    // In the space of two-number keys, under the writers' number.
    pg_result* res = held->run(pg_translate("select pg_try_advisory_lock(" + std::to_string(writer_lock) + ", 1)"), {});
    const bool mine = PQntuples(res) > 0 && std::string_view(PQgetvalue(res, 0, 0)) == "t";
    PQclear(res);
    held->holds_backup_ = mine;
    return mine ? held : nullptr;
}

}  // namespace rentora
