#include "store/dblink.h"

#include <cctype>

#include "data/dberror.h"
#include "store/store.h"

namespace rentora {

namespace {

bool skip_word(const std::string& s, std::size_t& at, const char* word) {
    while (at < s.size() && std::isspace(static_cast<unsigned char>(s[at]))) ++at;
    std::size_t i = 0;
    for (; word[i] != '\0'; ++i) {
        if (at + i >= s.size() || std::tolower(static_cast<unsigned char>(s[at + i])) != word[i]) return false;
    }
    at += i;
    return true;
}

// The table and the rest of a "select * from TABLE [where ...]" query.
bool split_query(const std::string& sql, std::string& table, std::string& rest) {
    std::size_t at = 0;
    if (!skip_word(sql, at, "select") || !skip_word(sql, at, "*") || !skip_word(sql, at, "from")) return false;
    while (at < sql.size() && std::isspace(static_cast<unsigned char>(sql[at]))) ++at;
    const std::size_t begin = at;
    while (at < sql.size() && !std::isspace(static_cast<unsigned char>(sql[at])) && sql[at] != ';') ++at;
    table = sql.substr(begin, at - begin);
    rest = sql.substr(at);
    return !table.empty();
}

}  // namespace

// --- recordset ---------------------------------------------------------------

void recordset::open(std::shared_ptr<dbconn> conn, const std::string& sql, const dbparams& params) {
    std::string rest;
    if (!split_query(sql, table_, rest)) {
        throw dberror(dberror::kind::misuse, "only queries of the form select * from TABLE are updatable: " + sql);
    }
    conn_ = std::move(conn);
    sql_ = sql;
    rest_ = rest;
    body_ = " from " + table_ + rest;
    params_ = params;
    stmt_ = dbstmt(conn_->tablerows(table_, rest_, params_));
    columns_.clear();
    for (int i = 1; i < stmt_.columns(); ++i) columns_.push_back(stmt_.name(i));
    pending_.assign(columns_.size(), std::nullopt);
    open_ = true;
    exhausted_ = false;
    fetch();
}

void recordset::close() {
    stmt_ = dbstmt();
    conn_.reset();
    columns_.clear();
    values_.clear();
    pending_.clear();
    state_ = rowstate::none;
    open_ = false;
}

void recordset::fetch() {
    pending_.assign(columns_.size(), std::nullopt);
    if (exhausted_ || !stmt_.step()) {
        exhausted_ = true;
        state_ = rowstate::none;
        values_.clear();
        return;
    }
    rowid_ = stmt_.integer(0);
    values_.resize(columns_.size());
    for (std::size_t i = 0; i < columns_.size(); ++i) values_[i] = stmt_.get(static_cast<int>(i) + 1);
    state_ = rowstate::current;
}

bool recordset::eof() const { return !open_ || state_ == rowstate::none; }

int recordset::index(std::string_view column) const {
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        if (columns_[i] == column) return static_cast<int>(i);
    }
    throw dberror(dberror::kind::misuse, "no column " + std::string(column) + " in " + table_);
}

void recordset::require_row(const char* what) const {
    if (!open_) throw dberror(dberror::kind::misuse, std::string(what) + " on a closed cursor");
    if (state_ == rowstate::none) throw dberror(dberror::kind::misuse, std::string(what) + " at end of data");
    if (state_ == rowstate::deleted) throw dberror(dberror::kind::misuse, std::string(what) + " on a deleted row");
}

std::optional<std::string> recordset::get(std::string_view column) const {
    require_row("read");
    const int i = index(column);
    if (const auto& p = pending_[i]) {
        if (std::holds_alternative<std::monostate>(*p)) return std::nullopt;
        if (const auto* s = std::get_if<std::string>(&*p)) return *s;
        if (const auto* n = std::get_if<long long>(&*p)) return std::to_string(*n);
        return std::to_string(std::get<double>(*p));
    }
    if (state_ == rowstate::added) return std::nullopt;
    return values_[i];
}

std::string recordset::text(std::string_view column) const { return get(column).value_or(std::string()); }

void recordset::set(std::string_view column, dbvalue value) {
    require_row("write");
    pending_[index(column)] = std::move(value);
}

void recordset::addnew() {
    if (!open_) throw dberror(dberror::kind::misuse, "append on a closed cursor");
    pending_.assign(columns_.size(), std::nullopt);
    state_ = rowstate::added;
}

void recordset::update() {
    if (!open_) throw dberror(dberror::kind::misuse, "save on a closed cursor");
    if (state_ != rowstate::added && state_ != rowstate::current) return;
    std::string names, marks, assigns;
    dbparams values;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        if (!pending_[i]) continue;
        const std::string id = quoteid(columns_[i]);
        names += (names.empty() ? "" : ",") + id;
        marks += marks.empty() ? "?" : ",?";
        assigns += (assigns.empty() ? "" : ",") + id + "=?";
        values.push_back(*pending_[i]);
    }
    if (state_ == rowstate::added) {
        const std::string sql = names.empty()
                                    ? "insert into " + quoteid(table_) + " default values"
                                    : "insert into " + quoteid(table_) + " (" + names + ") values (" + marks + ")";
        rowid_ = conn_->insert(sql, values);
        values_.assign(columns_.size(), std::nullopt);
    } else {
        if (values.empty()) return;
        values.emplace_back(rowid_);
        conn_->send("update " + quoteid(table_) + " set " + assigns + " where rowid=?", values);
    }
    // Keep what was stored as the row's values; the engine's own conversion of
    // digit text to a number is seen again on the next read of the table.
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        if (!pending_[i]) continue;
        const dbvalue& v = *pending_[i];
        if (std::holds_alternative<std::monostate>(v))
            values_[i] = std::nullopt;
        else if (const auto* s = std::get_if<std::string>(&v))
            values_[i] = *s;
        else if (const auto* n = std::get_if<long long>(&v))
            values_[i] = std::to_string(*n);
        else
            values_[i] = std::to_string(std::get<double>(v));
    }
    pending_.assign(columns_.size(), std::nullopt);
    state_ = rowstate::current;
}

void recordset::remove() {
    require_row("delete");
    if (state_ == rowstate::added) {
        state_ = rowstate::deleted;
        return;
    }
    conn_->send("delete from " + quoteid(table_) + " where rowid=?", {dbvalue(rowid_)});
    pending_.assign(columns_.size(), std::nullopt);
    state_ = rowstate::deleted;
}

void recordset::movenext() {
    if (!open_) throw dberror(dberror::kind::misuse, "move on a closed cursor");
    if (state_ == rowstate::none) throw dberror(dberror::kind::misuse, "move past end of data");
    fetch();
}

void recordset::movelast() {
    if (!open_) throw dberror(dberror::kind::misuse, "move on a closed cursor");
    // The unordered result runs in row order, so its last row is the one with the
    // highest rowid: found through the rowid index instead of stepping every row.
    stmt_ =
        dbstmt(*conn_, "select rowid, " + conn_->columnlist(table_) + body_ + " order by rowid desc limit 1", params_);
    exhausted_ = false;
    fetch();
}

gridrows recordset::results() const {
    if (!open_) throw dberror(dberror::kind::misuse, "copy of a closed cursor");
    gridrows rows(store_->connect(), table_, rest_, params_);
    // Enough for the first screens of the grid; the rest follows on demand.
    rows.more(std::chrono::milliseconds(8));
    return rows;
}

// --- connection --------------------------------------------------------------

int connection::execute(const std::string& sql, const dbparams& params) {
    if (!conn_) throw dberror(dberror::kind::misuse, "statement on a closed connection");
    return conn_->execute(sql, params);
}

// --- dblink ------------------------------------------------------------------

dblink::dblink(store& s) : store_(&s) {}

dblink::~dblink() {
    myrec.close();
    mycon.conn_.reset();
}

void dblink::opendb(const std::string& dbstring, const dbparams& params) {
    opendb(dbsql{nullptr, nullptr}, params, &dbstring);
}

void dblink::opendb(const dbsql& dbstring, const dbparams& params) { opendb(dbstring, params, nullptr); }

void dblink::opendb(const dbsql& words, const dbparams& params, const std::string* same) {
    if (isopen()) throw dberror(dberror::kind::misuse, "the link is already open");
    std::shared_ptr<dbconn> conn = store_->transaction_connection();
    if (!conn) conn = store_->connect();
    try {
        myrec.store_ = store_;
        myrec.open(conn, same != nullptr ? *same : std::string(conn->words(words)), params);
    } catch (...) {
        myrec.close();
        throw;
    }
    mycon.conn_ = std::move(conn);
}

void dblink::closedb() {
    myrec.close();
    mycon.conn_.reset();
}

}  // namespace rentora
