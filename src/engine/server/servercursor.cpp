/*
 * Reads a statement's rows from libpq results, either whole or, when the statement has a paged
 * form, page by page in key order. Nothing is sent until step(), columns() or name() needs a
 * result; reset() and both rebinds drop it, so the next such call runs the statement afresh. The
 * value readers run nothing: they need a step() that returned true.
 */
#include "engine/server/servercursor.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace rentora {

pgcursor::pgcursor(pgsession& session, pgstatement statement, const dbparams& params)
    : session_(session), statement_(std::move(statement)), params_(params) {
    next_.sql = statement_.paged;
    next_.reads = true;
    // It runs at its first step, as the file's statements do: until then its
    // values may still be bound.
}

// The next page of a paged statement: rows after key `after`, each page larger
// than the one before, as a reader that goes on is likely to read them all.
void pgcursor::page(long long after) const {
    if (result_ != nullptr) PQclear(result_);
    result_ = nullptr;
    row_ = -1;
    // The sizes run 64, 512, 4096, 32768 and then stay at 65536; zero marks a fresh start.
    pagesize_ = pagesize_ == 0 ? 64 : std::min(pagesize_ * 8, 65536);
    dbparams values = params_;
    // The paged SQL takes the key and the limit as its last two values, in this order.
    values.emplace_back(after);
    values.emplace_back(static_cast<long long>(pagesize_));
    result_ = session_.run(next_, values);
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
    // Positions count from 1, and one past the end of the list widens it first.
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
        // Only a full page can have rows after it: of 100 rows the first page brings 64, the
        // second asks for 512, gets 36 and is the last. The key becomes a number before page()
        // frees the result that holds it.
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
    // The view points into the result, so it lasts only until the next page, a reset or the
    // cursor's end.
    return {PQgetvalue(result_, row_, column), static_cast<std::size_t>(PQgetlength(result_, row_, column))};
}

long long pgcursor::integer(int column) const {
    // Null reads as 0; null() tells the two apart.
    if (PQgetisnull(result_, row_, column)) return 0;
    return std::strtoll(PQgetvalue(result_, row_, column), nullptr, 10);
}

void pgcursor::append(int column, std::string& out) const {
    if (!PQgetisnull(result_, row_, column)) out.append(view(column));
}

}  // namespace rentora
