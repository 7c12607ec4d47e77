#include "data/serverengine.h"

#include <libpq-fe.h>
#include <poll.h>
#include <sodium.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "data/dberror.h"
#include "data/pgschema.h"
#include "data/schema.h"
#include "data/serverfind.h"
#include "data/utf8.h"

namespace rentora {

namespace {

// A number no other program is likely to lock: the writers' turn.
constexpr long long writer_lock = 0x52454e54;  // "RENT"

bool word_at(const std::string& s, std::size_t& at, const char* word) {
    std::size_t i = at;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    std::size_t k = 0;
    for (; word[k] != '\0'; ++k) {
        if (i + k >= s.size() || std::tolower(static_cast<unsigned char>(s[i + k])) != word[k]) return false;
    }
    at = i + k;
    return true;
}

std::string column_list(const table& t) {
    std::string out;
    for (const auto& c : t.columns) out += (out.empty() ? "" : ",") + quoteid(c.name);
    return out;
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

[[noreturn]] void raise_pg(pg_conn* conn, pg_result* res, const std::string& context) {
    std::string message = context + ": ";
    const char* state = res != nullptr ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    message += res != nullptr ? PQresultErrorMessage(res) : PQerrorMessage(conn);
    const std::string code = state != nullptr ? state : "";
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

bool (*statement_tap)(void*, const tapped&) = nullptr;
void* statement_tap_arg = nullptr;

}  // namespace

void raise_server_fault(pg_conn* conn, pg_result* res, const std::string& context) { raise_pg(conn, res, context); }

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

void set_statement_tap(bool (*tap)(void*, const tapped&), void* arg) {
    statement_tap = tap;
    statement_tap_arg = arg;
}

pgstatement pg_translate(const std::string& sql) {
    pgstatement st;
    st.sql = placeholders(sql, &st.values);
    return st;
}

// --- pgsession ---------------------------------------------------------------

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
    if (conn_ != nullptr) PQfinish(conn_);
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

pg_result* pgsession::run(const pgstatement& st, const dbparams& params) {
    std::size_t at = 0;
    if (statement_tap != nullptr &&
        !statement_tap(statement_tap_arg, tapped{st.sql, params, writing_ && !word_at(st.sql, at, "select")})) {
        PQclear(PQexec(conn_, "select pg_terminate_backend(pg_backend_pid())"));
    }
    std::vector<std::string> texts(params.size());
    std::vector<const char*> values(params.size(), nullptr);
    std::vector<unsigned int> types(params.size(), 0);
    for (std::size_t i = 0; i < params.size(); ++i) {
        const dbvalue& v = params[i];
        if (std::holds_alternative<std::monostate>(v)) continue;
        if (const auto* s = std::get_if<std::string>(&v)) {
            texts[i] = *s;  // untyped, so that the column's own type (and its case rule) decides
        } else if (const auto* n = std::get_if<long long>(&v)) {
            texts[i] = std::to_string(*n);
            types[i] = 20;  // int8
        } else {
            texts[i] = std::to_string(std::get<double>(v));
            types[i] = 701;  // float8
        }
        values[i] = texts[i].c_str();
    }
    pg_result* res = PQexecParams(conn_, st.sql.c_str(), static_cast<int>(params.size()), types.data(), values.data(),
                                  nullptr, nullptr, 0);
    const auto status = res != nullptr ? PQresultStatus(res) : PGRES_FATAL_ERROR;
    // A COPY's rows follow the statement: see servercopy.cpp.
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_COPY_IN)
        raise_pg(conn_, res, "statement");
    return res;
}

const pgstatement& pgsession::translated(const std::string& sql) {
    if (auto it = translations_.find(sql); it != translations_.end()) return it->second;
    if (translations_.size() >= 512) translations_.clear();
    return translations_.emplace(sql, pg_translate(sql)).first->second;
}

int pgsession::execute(const std::string& sql, const dbparams& params) {
    const pgstatement st = translated(sql);
    std::size_t at = 0;
    const bool ends = word_at(sql, at, "commit") || word_at(sql, at = 0, "rollback");
    if (ends) {
        // Whether or not it gets through, the transaction is over.
        struct clear {
            bool& flag;
            bool& txn;
            std::string& action;
            ~clear() {
                flag = txn = false;
                action.clear();
            }
        } done{writing_, intxn_, action_};
        pg_result* res = run(st, params);
        PQclear(res);
        return 0;
    }
    at = 0;
    if (word_at(sql, at, "begin")) intxn_ = true;
    pg_result* res = run(st, params);
    const char* n = PQcmdTuples(res);
    const int changed = (n != nullptr && *n != '\0') ? std::atoi(n) : 0;
    PQclear(res);
    return changed;
}

void pgsession::check(const std::string& sql) {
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
    execute("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    intxn_ = true;
}

void pgsession::beginwrite(writescope scope) {
    execute("BEGIN");
    writing_ = intxn_ = true;
    if (scope != writescope::rows) {
        execute("select pg_advisory_xact_lock(" + std::to_string(writer_lock) + ")");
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
    execute("select pg_advisory_xact_lock_shared(" + std::to_string(writer_lock) +
                "), set_config('statement_timeout', ?, true), set_config('" + action_setting + "', ?, true)",
            {dbvalue(std::to_string(serversettings::wait_ms)), dbvalue(action)});
    action_ = std::move(action);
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
    return mine ? held : nullptr;
}

// --- pgcursor ----------------------------------------------------------------

pgcursor::pgcursor(pgsession& session, pgstatement statement, const dbparams& params)
    : session_(session), statement_(std::move(statement)), params_(params) {
    // It runs at its first step, as the file's statements do: until then its
    // values may still be bound.
}

// The next page of a paged statement: rows after key `after`, each page larger
// than the one before, as a reader that goes on is likely to read them all.
void pgcursor::page(long long after) const {
    if (result_ != nullptr) PQclear(result_);
    result_ = nullptr;
    row_ = -1;
    pagesize_ = pagesize_ == 0 ? 64 : std::min(pagesize_ * 8, 65536);
    dbparams values = params_;
    values.emplace_back(after);
    values.emplace_back(static_cast<long long>(pagesize_));
    pgstatement next;
    next.sql = statement_.paged;
    result_ = session_.run(next, values);
    columns_ = PQnfields(result_) - 1;  // the key column is the cursor's own
}

pgcursor::~pgcursor() {
    if (result_ != nullptr) PQclear(result_);
}

void pgcursor::rebind(const dbparams& params) {
    params_ = params;
    reset();
}

void pgcursor::reset() {
    if (result_ != nullptr) PQclear(result_);
    result_ = nullptr;
    row_ = -1;
}

void pgcursor::rebind(int at, long long value) {
    if (at < 1) return;
    if (static_cast<std::size_t>(at) > params_.size()) params_.resize(static_cast<std::size_t>(at));
    params_[static_cast<std::size_t>(at) - 1] = value;
    reset();
}

void pgcursor::ensure() const {
    if (result_ != nullptr) return;
    if (!statement_.paged.empty()) {
        pagesize_ = 0;
        return page(std::numeric_limits<long long>::min());
    }
    row_ = -1;
    result_ = session_.run(statement_, params_);
    columns_ = PQnfields(result_);
}

bool pgcursor::step() {
    ensure();
    if (row_ + 1 >= PQntuples(result_)) {
        const int n = PQntuples(result_);
        if (!statement_.paged.empty() && n == pagesize_ && n > 0) {
            page(std::strtoll(PQgetvalue(result_, n - 1, columns_), nullptr, 10));
            return step();
        }
        row_ = n;
        return false;
    }
    ++row_;
    return true;
}

int pgcursor::columns() const {
    ensure();
    return columns_;
}

std::string pgcursor::name(int column) const {
    ensure();
    const char* n = PQfname(result_, column);
    return n != nullptr ? n : "";
}

std::optional<std::string> pgcursor::get(int column) const {
    if (PQgetisnull(result_, row_, column)) return std::nullopt;
    return std::string(PQgetvalue(result_, row_, column), static_cast<std::size_t>(PQgetlength(result_, row_, column)));
}

bool pgcursor::null(int column) const { return PQgetisnull(result_, row_, column) != 0; }

std::string_view pgcursor::view(int column) const {
    return {PQgetvalue(result_, row_, column), static_cast<std::size_t>(PQgetlength(result_, row_, column))};
}

long long pgcursor::integer(int column) const {
    if (PQgetisnull(result_, row_, column)) return 0;
    return std::strtoll(PQgetvalue(result_, row_, column), nullptr, 10);
}

void pgcursor::append(int column, std::string& out) const {
    if (!PQgetisnull(result_, row_, column)) out.append(view(column));
}

// --- serverengine --------------------------------------------------------------

std::unique_ptr<dbcursor> serverengine::prepare(const std::string& sql, const dbparams& params) {
    return std::make_unique<pgcursor>(*session_, session_->translated(sql), params);
}

int serverengine::execute(const std::string& sql, const dbparams& params) {
    const int changed = session_->execute(sql, params);
    if (changed > 0 && !session_->intransaction()) drain();
    return changed;
}

// A change outside a transaction is its own commit: the names it wrote get
// their initials at once, in a transaction of their own that takes the whole
// queue, since its own part is already committed.
void serverengine::drain() {
    if (draining_) return;
    draining_ = true;
    try {
        session_->beginwrite(writescope::shop);
        drain_name_queue(*this);
        session_->execute("COMMIT");
    } catch (...) {
        draining_ = false;
        if (session_->intransaction()) {
            try {
                session_->execute("ROLLBACK");
            } catch (const dberror&) {
            }
        }
        throw;
    }
    draining_ = false;
}

long long serverengine::insert(const std::string& sql, const dbparams& params) {
    const long long row = session_->insert(sql, params);
    if (!session_->intransaction()) drain();
    return row;
}

std::string serverengine::columnlist(const std::string& table) const {
    const struct table* t = find_table(table);
    if (t == nullptr) throw dberror(dberror::kind::misuse, "not a table of the program: " + table);
    return column_list(*t);
}

// The rows come a page at a time, in rowid order, each page larger than the
// one before: the key column after the table's own is the cursor's.
std::unique_ptr<dbcursor> serverengine::tablerows(const std::string& table, const std::string& rest,
                                                  const dbparams& params) {
    pgstatement st = pg_translate("select rowid, " + columnlist(table) + ", rowid as _k from " + table + rest);
    st.paged = "select * from (" + st.sql + ") q where q._k > $" + std::to_string(st.values + 1) +
               " order by q._k limit $" + std::to_string(st.values + 2);
    st.sql += " order by rowid";
    return std::make_unique<pgcursor>(*session_, std::move(st), params);
}

void serverengine::commit() {
    // The initials of the names this action wrote are filled here, in its own
    // transaction, as the file's triggers do at each write; only its own, so
    // that counters writing at once never take each other's part of the queue.
    if (recount_) {
        recount_ = false;
        recount_and_refill(*this);
    }
    drain_own_names(*this);
    const std::string action = session_->action();
    try {
        execute("COMMIT");
    } catch (const dberror& e) {
        // The connection went while the commit was on its way: the server may
        // have kept the action and its answer been lost. A new session looks
        // for the action's journal line; found, the action is done, once.
        if (action.empty() || e.what_kind() != dberror::kind::server || !session_->kept(action)) throw;
    }
}

void serverengine::touch() { dbstmt(*this, "select 1").step(); }

bool serverengine::hastable(const std::string& name) { return server_has(*this, "table", name); }

// The server keeps neither a NUL nor bytes that are no UTF-8.
const char* serverengine::unkept(const std::string& text) const {
    if (text.find('\0') != std::string::npos) return "含有 NUL 字符";
    if (!isutf8(text)) return "不是有效的 UTF-8 文字";
    return nullptr;
}

void serverengine::rowids_copied(const std::string& table) {
    execute(
        "select setval(pg_get_serial_sequence(?, 'rowid'), coalesce(max(rowid), 0) + 1, false) from " + quoteid(table),
        {dbvalue(quoteid(table))});
}

std::vector<find::pick> serverengine::pick(const std::string& column, const std::string& text) {
    return server_pick(*this, column, text);
}

void serverengine::reindex(const find::rebuildprogress&) {
    recount_people(*this);
    requeue_all_names(*this);
    drain_name_queue(*this);
}

// The whole queue, with what other programs wrote straight into the tables:
// a commit takes only its own transaction's part.
long serverengine::catch_up_index(const find::rebuildprogress&) {
    drain_name_queue(*this);
    return 0;
}

}  // namespace rentora
