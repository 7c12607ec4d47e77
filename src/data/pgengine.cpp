#include "data/pgengine.h"

#include <libpq-fe.h>
#include <poll.h>
#include <sqlcipher/sqlite3.h>

#include <cctype>
#include <cstdlib>
#include <limits>
#include <regex>

#include "data/dberror.h"
#include "data/schema.h"

namespace rentora {

namespace {

// A number no other program is likely to lock: the shop's lock. Counter
// actions hold it shared, every other write alone, so that a screen's
// read-then-write of a whole row never overlaps a sale of the same film.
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

std::string column_list(const table& t, bool with_rowid) {
    std::string out = with_rowid ? "rowid" : "";
    for (const auto& c : t.columns) out += (out.empty() ? "" : ",") + quoteid(c.name);
    return out;
}

// A table name at `at` (quoted or bare); `at` moves past it.
std::string read_name(const std::string& sql, std::size_t& at) {
    while (at < sql.size() && std::isspace(static_cast<unsigned char>(sql[at]))) ++at;
    std::string name;
    if (at < sql.size() && sql[at] == '"') {
        for (++at; at < sql.size(); ++at) {
            if (sql[at] != '"') {
                name += sql[at];
            } else if (at + 1 < sql.size() && sql[at + 1] == '"') {
                name += '"';
                ++at;
            } else {
                ++at;
                break;
            }
        }
        return name;
    }
    const std::size_t begin = at;
    while (at < sql.size() && !std::isspace(static_cast<unsigned char>(sql[at])) && sql[at] != ';' && sql[at] != ')' &&
           sql[at] != '(')
        ++at;
    return sql.substr(begin, at - begin);
}

bool has_word(const std::string& sql, const char* phrase) {
    std::string lower;
    for (char c : sql) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.find(phrase) != std::string::npos;
}

// "insert into T values (...)" and "insert into T select ..." name T's columns,
// so that the rowid column is left to the server.
std::string name_insert_columns(const std::string& sql) {
    static const std::regex insert(R"(\binsert\s+into\s+)", std::regex::icase);
    std::smatch m;
    if (!std::regex_search(sql, m, insert)) return sql;
    std::size_t at = static_cast<std::size_t>(m.position(0) + m.length(0));
    const table* t = find_table(read_name(sql, at));
    std::size_t next = at;
    if (t == nullptr) return sql;
    std::size_t probe = at;
    if (!word_at(sql, next, "values") && !word_at(sql, probe, "select")) return sql;
    return sql.substr(0, at) + " (" + column_list(*t, false) + ")" + sql.substr(at);
}

// typeof() answers as the file does for the column types the tables have.
std::string typeof_as_case(const std::string& sql) {
    static const std::regex call(R"(\btypeof\s*\(([^()]*)\))", std::regex::icase);
    return std::regex_replace(sql, call,
                              "(case when ($1) is null then 'null' "
                              "when pg_typeof($1)::text in ('bigint','integer','smallint') then 'integer' "
                              "when pg_typeof($1)::text in ('double precision','real','numeric') then 'real' "
                              "else 'text' end)");
}

// total(x) is the file's sum that is 0 over no rows; over a comparison it counts
// the rows where it holds.
std::string total_as_sum(const std::string& sql) {
    static const std::regex call(R"(\btotal\s*\(([^()]*)\))", std::regex::icase);
    std::string out;
    auto begin = sql.cbegin();
    std::smatch m;
    while (std::regex_search(begin, sql.cend(), m, call)) {
        out.append(begin, m[0].first);
        const std::string x = m[1].str();
        const bool comparison = x.find_first_of("<>=") != std::string::npos;
        out += comparison ? "coalesce(sum(case when " + x + " then 1 else 0 end), 0)" : "coalesce(sum(" + x + "), 0)";
        begin = m[0].second;
    }
    out.append(begin, sql.cend());
    return out;
}

// "x [not] glob 'pattern'" as a regular expression match.
std::string glob_as_regex(const std::string& sql) {
    static const std::regex glob(R"((\bnot\s+)?\bglob\s+'([^']*)')", std::regex::icase);
    std::string out;
    auto begin = sql.cbegin();
    std::smatch m;
    while (std::regex_search(begin, sql.cend(), m, glob)) {
        out.append(begin, m[0].first);
        std::string re = "^";
        for (char c : m[2].str()) {
            if (c == '*')
                re += ".*";
            else if (c == '?')
                re += ".";
            else if (c == '.' || c == '+' || c == '(' || c == ')' || c == '$' || c == '|' || c == '{' || c == '}' ||
                     c == '\\')
                re += std::string("\\") + c;
            else
                re += c;
        }
        re += "$";
        out += (m[1].matched ? "!~ '" : "~ '") + re + "'";
        begin = m[0].second;
    }
    out.append(begin, sql.cend());
    return out;
}

// "select * from T" and "select rowid, * from T": T's own columns instead of the
// star. The file hands such rows back in the order they were added; so does this.
std::string expand_star(const std::string& sql, bool* pageable) {
    std::size_t at = 0;
    if (!word_at(sql, at, "select")) return sql;
    const std::size_t list_begin = at;
    bool with_rowid = false;
    std::size_t probe = at;
    if (word_at(sql, probe, "rowid") && word_at(sql, probe, ",")) {
        with_rowid = true;
        at = probe;
    }
    if (!word_at(sql, at, "*")) return sql;
    const std::size_t list_end = at;
    std::size_t name_at = at;
    if (!word_at(sql, name_at, "from")) return sql;
    const std::string name = read_name(sql, name_at);
    const table* t = find_table(name);
    if (t == nullptr) return sql;
    const bool plain = !has_word(sql, "order by") && !has_word(sql, " limit ") && !has_word(sql, " group by ");
    std::string out = sql.substr(0, list_begin) + " " + column_list(*t, with_rowid) + (plain ? ", rowid as _k" : "") +
                      sql.substr(list_end);
    if (plain) {
        while (!out.empty() && (out.back() == ';' || std::isspace(static_cast<unsigned char>(out.back()))))
            out.pop_back();
        *pageable = true;
    }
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
    // The screens know the file engine's codes; a broken unique rule reads as the file's.
    if (code == "23505") throw dberror(dberror::kind::engine, message, SQLITE_CONSTRAINT_UNIQUE);
    // Two actions that locked the same rows in another order: the server undid
    // this one whole, and the same action tried again goes through.
    if (code == "40P01" || code == "40001") throw dberror(dberror::kind::server, message, SQLITE_BUSY);
    if (code.rfind("08", 0) == 0 || code == "57P01" || code == "57P02" || code == "57P03" || code.empty() ||
        PQstatus(conn) != CONNECTION_OK) {
        throw dberror(dberror::kind::server, message, SQLITE_IOERR);
    }
    throw dberror(dberror::kind::engine, message, SQLITE_ERROR);
}

bool (*statement_tap)(void*, const tapped&) = nullptr;
void* statement_tap_arg = nullptr;

}  // namespace

void set_statement_tap(bool (*tap)(void*, const tapped&), void* arg) {
    statement_tap = tap;
    statement_tap_arg = arg;
}

pgstatement pg_translate(const std::string& sql) {
    std::size_t at = 0;
    if (word_at(sql, at, "begin") && word_at(sql, at, "immediate")) {
        pgstatement begin;
        begin.sql = "BEGIN";
        return begin;
    }
    bool pageable = false;
    pgstatement st;
    st.sql = placeholders(total_as_sum(typeof_as_case(glob_as_regex(name_insert_columns(expand_star(sql, &pageable))))),
                          &st.values);
    if (pageable) {
        st.paged = "select * from (" + st.sql + ") q where q._k > $" + std::to_string(st.values + 1) +
                   " order by q._k limit $" + std::to_string(st.values + 2);
        st.sql += " order by rowid";
    }
    at = 0;
    if (word_at(st.sql, at, "insert") && !has_word(st.sql, " returning ") && !has_word(st.sql, " select ")) {
        st.sql += " returning rowid";
        st.returning = true;
    }
    return st;
}

// --- pgsession ---------------------------------------------------------------

pgsession::pgsession(const serversettings& where) {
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
        int cause = SQLITE_CANTOPEN;
        if (why.find("password authentication failed") != std::string::npos ||
            why.find("no password supplied") != std::string::npos) {
            cause = SQLITE_AUTH;
        } else if (why.find("role \"") != std::string::npos && why.find("does not exist") != std::string::npos) {
            cause = SQLITE_PERM;
        } else if (why.find("database \"") != std::string::npos && why.find("does not exist") != std::string::npos) {
            cause = SQLITE_NOTFOUND;
        }
        throw dberror(dberror::kind::server, "cannot reach the server at " + where.where() + ": " + why, cause);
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
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) raise_pg(conn_, res, "statement");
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
            ~clear() { flag = txn = false; }
        } done{writing_, intxn_};
        pg_result* res = run(st, params);
        PQclear(res);
        return 0;
    }
    at = 0;
    if (word_at(sql, at, "begin")) intxn_ = true;
    pg_result* res = run(st, params);
    const char* n = PQcmdTuples(res);
    const int changed = (n != nullptr && *n != '\0') ? std::atoi(n) : 0;
    if (st.returning && PQntuples(res) > 0) lastrowid_ = std::strtoll(PQgetvalue(res, 0, 0), nullptr, 10);
    PQclear(res);
    return changed;
}

void pgsession::beginread() {
    execute("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    intxn_ = true;
}

void pgsession::beginwrite(writescope scope) {
    execute("BEGIN");
    writing_ = intxn_ = true;
    const char* lock = scope == writescope::rows ? "pg_advisory_xact_lock_shared" : "pg_advisory_xact_lock";
    execute(std::string("select ") + lock + "(" + std::to_string(writer_lock) + ")");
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

void pgcursor::rerun(const dbparams& params) {
    params_ = params;
    rerun();
}

void pgcursor::rerun() {
    if (result_ != nullptr) PQclear(result_);
    result_ = nullptr;
    row_ = -1;
}

void pgcursor::rebind(int at, long long value) {
    if (at < 1) return;
    if (static_cast<std::size_t>(at) > params_.size()) params_.resize(static_cast<std::size_t>(at));
    params_[static_cast<std::size_t>(at) - 1] = value;
    rerun();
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

}  // namespace rentora
