#include <libpq-fe.h>

#include <string>
#include <vector>

#include "data/dberror.h"
#include "engine/server/serverraise.h"
#include "engine/server/serversession.h"

// The session's statements on their way: parsed once under a name, sent at
// once in libpq's pipeline mode, and their answers matched back.
namespace rentora {

namespace {

// The parsed statements a session keeps before it lets them all go.
constexpr std::size_t most_prepared = 512;

bool (*statement_tap)(void*, const tapped&) = nullptr;
void* statement_tap_arg = nullptr;

// The values of one statement as libpq takes them: text, with the type the
// program gave a number (int8, float8) and none for a text, so that the
// column's own type (and its case rule) decides.
struct bound {
    std::vector<std::string> texts;
    std::vector<const char*> values;
    std::vector<unsigned int> types;
    explicit bound(const dbparams& params)
        : texts(params.size()), values(params.size(), nullptr), types(params.size(), 0) {
        for (std::size_t i = 0; i < params.size(); ++i) {
            const dbvalue& v = params[i];
            if (std::holds_alternative<std::monostate>(v)) continue;
            if (const auto* s = std::get_if<std::string>(&v)) {
                texts[i] = *s;
            } else if (const auto* n = std::get_if<long long>(&v)) {
                texts[i] = std::to_string(*n);
                types[i] = 20;  // int8
            } else {
                texts[i] = std::to_string(std::get<double>(v));
                types[i] = 701;  // float8
            }
            values[i] = texts[i].c_str();
        }
    }
    // A statement is parsed for the types of its values: the same text with
    // a number where a text was is another statement to the server.
    std::string key(const std::string& sql) const {
        std::string k = sql;
        k += '\0';
        for (unsigned int t : types) k += t == 20 ? 'i' : t == 701 ? 'f' : 't';
        return k;
    }
};

}  // namespace

void set_statement_tap(bool (*tap)(void*, const tapped&), void* arg) {
    statement_tap = tap;
    statement_tap_arg = arg;
}

pg_result* pgsession::run(const pgstatement& st, const dbparams& params) {
    auto results = send({made(st, params)});
    return results.back();
}

std::vector<pg_result*> pgsession::run_all(std::vector<call> statements) { return send(std::move(statements)); }

// What was queued goes first; the tap is asked of each statement before it
// goes, and one it refuses finds the statements before it already on the
// server and the session cut under it.
std::vector<pg_result*> pgsession::send(std::vector<call> batch) {
    const std::size_t own = batch.size();
    if (!queued_.empty()) {
        batch.insert(batch.begin(), std::make_move_iterator(queued_.begin()), std::make_move_iterator(queued_.end()));
        queued_.clear();
    }
    std::size_t cut = batch.size();
    for (std::size_t k = 0; k < batch.size() && statement_tap != nullptr && cut == batch.size(); ++k) {
        if (!statement_tap(statement_tap_arg, tapped{batch[k].st.sql, batch[k].params, batch[k].write})) cut = k;
    }
    std::vector<pg_result*> results;
    if (cut < batch.size()) {
        if (cut > 0) results = pipeline(batch, 0, cut);
        PQclear(PQexec(conn_, "select pg_terminate_backend(pg_backend_pid())"));
        try {
            for (pg_result* r : pipeline(batch, cut, batch.size())) results.push_back(r);
        } catch (...) {
            for (pg_result* r : results) PQclear(r);
            throw;
        }
    } else {
        const bool idle = PQtransactionStatus(conn_) == PQTRANS_IDLE;
        try {
            results = pipeline(batch, 0, batch.size());
        } catch (const dberror&) {
            // A statement the server no longer knew under its name, or whose
            // table changed its columns since it was parsed, is parsed again
            // at its next use; at once when the server is where it was
            // before, with nothing of the batch kept (its own transaction
            // undone, or its BEGIN the statement that failed).
            if (!stale_ || !idle || PQstatus(conn_) != CONNECTION_OK || PQtransactionStatus(conn_) != PQTRANS_IDLE)
                throw;
            results = pipeline(batch, 0, batch.size());
        }
    }
    if (PQtransactionStatus(conn_) == PQTRANS_IDLE) ended();
    // The caller's own statements' answers: the queued ones' were only checked.
    for (std::size_t i = 0; i + own < results.size(); ++i) PQclear(results[i]);
    results.erase(results.begin(), results.end() - static_cast<std::ptrdiff_t>(own));
    return results;
}

void pgsession::begin_copy(const std::string& sql) {
    if (!queued_.empty()) send({});
    pg_result* res = PQexec(conn_, sql.c_str());
    if (res == nullptr || PQresultStatus(res) != PGRES_COPY_IN) raise_pg(conn_, res, "copy");
    PQclear(res);
}

std::vector<pg_result*> pgsession::pipeline(const std::vector<call>& batch, std::size_t from, std::size_t to) {
    stale_ = false;
    if (prepared_.size() >= most_prepared) {
        // Statements the program made for one use (a table's pages read by a
        // report, say) are let go all at once, and the ones in use parsed again.
        PQclear(PQexec(conn_, "deallocate all"));
        prepared_.clear();
    }
    std::vector<bound> values;
    values.reserve(to - from);
    // For each statement, the name it is parsed under now, or empty.
    std::vector<std::pair<std::string, std::string>> parsing(to - from);
    if (PQenterPipelineMode(conn_) == 0) raise_pg(conn_, nullptr, "pipeline");
    bool sent = true;
    for (std::size_t i = from; i < to && sent; ++i) {
        const call& c = batch[i];
        const bound& b = values.emplace_back(c.params);
        const int n = static_cast<int>(c.params.size());
        std::string key = b.key(c.st.sql);
        auto known = prepared_.find(key);
        std::string name;
        if (known != prepared_.end()) {
            name = known->second;
        } else {
            name = "r" + std::to_string(++named_);
            sent = PQsendPrepare(conn_, name.c_str(), c.st.sql.c_str(), n, b.types.data()) != 0;
            parsing[i - from] = {std::move(key), name};
        }
        sent = sent && PQsendQueryPrepared(conn_, name.c_str(), n, b.values.data(), nullptr, nullptr, 0) != 0;
    }
    sent = sent && PQpipelineSync(conn_) != 0;
    // Every answer up to the sync, in order: a parse's, then its statement's.
    std::vector<pg_result*> answers;
    pg_result* failed = nullptr;
    bool gone = !sent;
    for (bool between = false; !gone;) {
        pg_result* r = PQgetResult(conn_);
        if (r == nullptr) {
            // Each statement's answers end in a null; two in a row, or one on
            // a lost connection, mean no more is coming.
            if (between || PQstatus(conn_) != CONNECTION_OK) gone = true;
            between = true;
            continue;
        }
        between = false;
        const auto status = PQresultStatus(r);
        if (status == PGRES_PIPELINE_SYNC) {
            PQclear(r);
            break;
        }
        if (failed == nullptr && status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK &&
            status != PGRES_PIPELINE_ABORTED) {
            failed = r;
            continue;
        }
        answers.push_back(r);
    }
    PQexitPipelineMode(conn_);
    // The answers are matched to the statements: each new one's parse first.
    std::vector<pg_result*> results;
    std::size_t a = 0;
    bool aborted = false;
    for (std::size_t i = from; i < to && failed == nullptr && !gone; ++i) {
        auto& [key, name] = parsing[i - from];
        if (!name.empty()) {
            // The parse's own answer says only whether it took: it is let go
            // here (and left out of the clearing below, should a later one fail).
            if (a < answers.size()) {
                if (PQresultStatus(answers[a]) == PGRES_COMMAND_OK) prepared_.emplace(key, name);
                PQclear(answers[a]);
                answers[a] = nullptr;
            }
            ++a;
        }
        if (a < answers.size() && PQresultStatus(answers[a]) == PGRES_PIPELINE_ABORTED) aborted = true;
        if (a < answers.size()) results.push_back(answers[a++]);
    }
    if (failed != nullptr || gone || aborted || results.size() != to - from) {
        for (pg_result* r : answers) PQclear(r);
        const std::string code = pg_sqlstate(failed);
        if (code == "26000") {
            prepared_.clear();
            stale_ = true;
        } else if (code == "0A000") {
            // "cached plan must not change result type": its table was altered.
            for (std::size_t i = from; i < to; ++i) prepared_.erase(values[i - from].key(batch[i].st.sql));
            stale_ = true;
        }
        raise_pg(conn_, failed, "statement");
    }
    return results;
}

}  // namespace rentora
