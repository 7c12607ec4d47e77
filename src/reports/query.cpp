#include "reports/query.h"

#include <algorithm>
#include <exception>
#include <thread>

#include "data/dberror.h"
#include "data/store.h"

namespace rentora::reportsql {

scan::scan(dbconn& conn, const char* sql, const dbparams& params) : db_(conn.handle()) {
    int rc = sqlite3_prepare_v2(db_, sql, -1, &stmt_, nullptr);
    if (rc != SQLITE_OK) raise_engine(db_, rc, sql);
    for (std::size_t i = 0; i < params.size(); ++i) {
        const int at = static_cast<int>(i) + 1;
        const dbvalue& v = params[i];
        if (const auto* s = std::get_if<std::string>(&v)) {
            rc = sqlite3_bind_text(stmt_, at, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
        } else if (const auto* n = std::get_if<long long>(&v)) {
            rc = sqlite3_bind_int64(stmt_, at, *n);
        } else if (const auto* d = std::get_if<double>(&v)) {
            rc = sqlite3_bind_double(stmt_, at, *d);
        } else {
            rc = sqlite3_bind_null(stmt_, at);
        }
        if (rc != SQLITE_OK) raise_engine(db_, rc, "bind");
    }
}

scan::~scan() { sqlite3_finalize(stmt_); }

bool scan::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    raise_engine(db_, rc, "report");
}

std::string_view scan::text(int column) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    if (p == nullptr) return {};
    return {p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))};
}

bool scan::null(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

long long scan::integer(int column) const { return sqlite3_column_int64(stmt_, column); }

reading::reading(std::shared_ptr<dbconn> conn) : conn_(std::move(conn)) { conn_->execute("begin"); }

reading::~reading() {
    try {
        conn_->execute("commit");
    } catch (const dberror&) {
        // Nothing was written; closing the connection ends the read.
    }
}

long long count(dbconn& conn, const char* sql, const dbparams& params) {
    scan q(conn, sql, params);
    return q.step() ? q.integer(0) : 0;
}

void inparts(store& s, std::size_t n, const std::function<void(std::size_t, dbconn&)>& part) {
    // Opened here, one after another, so that only this thread reads the key cache.
    std::vector<std::shared_ptr<dbconn>> conns;
    for (std::size_t i = 0; i < n; ++i) conns.push_back(s.connect());
    std::vector<std::exception_ptr> failed(n);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < n; ++i) {
        threads.emplace_back([&, i] {
            try {
                part(i, *conns[i]);
            } catch (...) {
                failed[i] = std::current_exception();
            }
        });
    }
    for (auto& t : threads) t.join();
    for (const auto& e : failed) {
        if (e) std::rethrow_exception(e);
    }
}

std::size_t parts(dbconn& conn, const char* table) {
    constexpr long long worth = 50000;  // rows; below this, opening the parts costs more than they save
    const long long rows = count(conn, (std::string("select max(rowid) from ") + table).c_str(), {});
    if (rows < worth) return 1;
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
}

}  // namespace rentora::reportsql
