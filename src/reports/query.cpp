#include "reports/query.h"

#include <algorithm>
#include <exception>
#include <thread>

#include "data/dberror.h"
#include "store/store.h"

namespace rentora::reportsql {

// The engine's own read: on the server a snapshot (a plain begin there reads
// each statement at its own moment); on the file, the shared lock that keeps
// every writer out until the end.
reading::reading(std::shared_ptr<dbconn> conn) : conn_(std::move(conn)) { conn_->beginread(); }

reading::~reading() {
    try {
        conn_->rollback();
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

long long lastrow(dbconn& conn, const char* table) {
    return count(conn, (std::string("select max(rowid) from ") + table).c_str(), {});
}

std::size_t parts(long long rows) {
    constexpr long long worth = 50000;  // rows; below this, opening the parts costs more than they save
    if (rows < worth) return 1;
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
}

std::size_t parts(store& s, dbconn& conn, const char* table) {
    // The parts read on connections of their own: on the file at the moment
    // the report's own read holds, on the server each at a moment of its own.
    // The server is not bound by decrypting pages either, so it reads in one.
    if (!s.reads_in_parts()) return 1;
    return parts(lastrow(conn, table));
}

std::string marks(std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += i == 0 ? "?" : ", ?";
    return out;
}

}  // namespace rentora::reportsql
