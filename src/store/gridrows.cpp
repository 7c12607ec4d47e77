#include "store/gridrows.h"

#include <cctype>

#include "data/dberror.h"

namespace rentora {

namespace {

// The condition of a REST that is "where CONDITION", or nothing.
bool condition(const std::string& rest, std::string& cond) {
    std::size_t at = rest.find_first_not_of(" \t\r\n");
    if (at == std::string::npos) {
        cond.clear();
        return true;
    }
    static constexpr std::string_view where = "where";
    if (rest.size() - at <= where.size()) return false;
    for (std::size_t i = 0; i < where.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(rest[at + i])) != where[i]) return false;
    }
    if (!std::isspace(static_cast<unsigned char>(rest[at + where.size()]))) return false;
    cond = rest.substr(at + where.size());
    return true;
}

}  // namespace

gridrows::gridrows(std::shared_ptr<dbconn> conn, const std::string& table, const std::string& rest, dbparams params)
    : conn_(std::move(conn)), params_(std::move(params)) {
    dbconn& db = *conn_;
    const std::string from = " from " + quoteid(table) + " ";
    {
        dbstmt names(db, "select " + db.columnlist(table) + from + rest, params_);
        for (int i = 0; i < names.columns(); ++i) header_.push_back(names.name(i));
    }
    dbstmt top(db, "select max(rowid)" + from);
    if (top.step()) top_ = top.integer(0);
    // The search resumes after the last rowid found; a query it cannot extend
    // that way is read whole at the first slice instead.
    std::string cond;
    if (condition(rest, cond)) {
        const std::string where = cond.empty() ? " where rowid > ?" : " where (" + cond + ") and rowid > ?";
        try {
            scan_ = dbstmt(db, "select rowid" + from + where + " order by rowid", params_);
        } catch (const dberror&) {
            scan_ = dbstmt();
        }
    }
    if (!scan_) {
        resumable_ = false;
        scan_ = dbstmt(db, "select rowid" + from + rest, params_);
    }
    byid_ = dbstmt(db, "select " + db.columnlist(table) + from + "where rowid = ?");
    done_ = false;
}

gridrows::~gridrows() = default;
gridrows::gridrows(gridrows&&) noexcept = default;
gridrows& gridrows::operator=(gridrows&&) noexcept = default;

double gridrows::progress() const {
    if (done_) return 1.0;
    if (top_ <= 0 || !resumable_) return 0.0;
    return static_cast<double>(last_) / static_cast<double>(top_);
}

void gridrows::push(long long id) {
    // A chunk grows as a vector does, but never past chunkrows: a large result
    // is never copied whole, and a small one takes little room.
    if (count_ % chunkrows == 0) ids_.emplace_back();
    ids_.back().push_back(id);
    ++count_;
}

bool gridrows::more(std::chrono::microseconds budget) {
    if (done_) return true;
    const auto until = std::chrono::steady_clock::now() + budget;
    try {
        if (resumable_)
            scan_.rebind(static_cast<int>(params_.size()) + 1, last_);
        else if (started_)
            scan_.reset();
        started_ = true;
        std::size_t found = 0;
        while (true) {
            if (!scan_.step()) {
                done_ = true;
                break;
            }
            last_ = scan_.integer(0);
            push(last_);
            // The clock is read every 256 rows, so that a small result is always found whole at once.
            if (resumable_ && ++found % 256 == 0 && std::chrono::steady_clock::now() >= until) break;
        }
    } catch (const dberror& e) {
        failure_ = e.what();
        done_ = true;
    }
    scan_.reset();  // no read lock is held until the next slice
    if (done_) scan_ = dbstmt();
    return done_;
}

void gridrows::findall() {
    while (!more(std::chrono::seconds(1))) {
    }
}

long long gridrows::rowid(std::size_t row) const { return ids_[row / chunkrows][row % chunkrows]; }

const gridrows::block& gridrows::load(std::size_t first) const {
    block* b = &cache_[0];
    for (auto& c : cache_) {
        if (c.first == first) {
            c.used = ++clock_;
            return c;
        }
        if (c.used < b->used) b = &c;
    }
    // The least recently read block is filled again; its buffers keep their room.
    b->first = first;
    b->used = ++clock_;
    b->text.clear();
    b->ends.clear();
    const std::size_t n = columns();
    const std::size_t last = std::min(count_, first + blockrows);
    try {
        for (std::size_t r = first; r < last; ++r) {
            byid_.rebind(1, rowid(r));
            const bool found = byid_.step();
            for (std::size_t c = 0; c < n; ++c) {
                if (found) byid_.append(static_cast<int>(c), b->text);
                b->ends.push_back(static_cast<std::uint32_t>(b->text.size()));
            }
        }
    } catch (const dberror&) {
        // What could not be read shows as empty cells, and is tried again later.
        b->ends.resize((last - first) * n, static_cast<std::uint32_t>(b->text.size()));
        b->first = SIZE_MAX;
        b->used = 0;
    }
    byid_.reset();
    return *b;
}

std::string_view gridrows::cell(std::size_t row, std::size_t column) const {
    if (row >= count_ || column >= columns()) return {};
    const block& b = load(row - row % blockrows);
    const std::size_t i = (row % blockrows) * columns() + column;
    if (i >= b.ends.size()) return {};
    const std::uint32_t begin = i == 0 ? 0 : b.ends[i - 1];
    return std::string_view(b.text).substr(begin, b.ends[i] - begin);
}

std::size_t gridrows::bytes() const {
    // Text kept within a string's own room is not counted: it costs nothing more.
    const std::size_t inplace = std::string().capacity();
    std::size_t n = 0;
    for (const auto& chunk : ids_) n += chunk.capacity() * sizeof(long long);
    for (const auto& b : cache_) n += b.text.capacity() - inplace + b.ends.capacity() * sizeof(std::uint32_t);
    for (const auto& h : header_) n += h.size();
    return n;
}

void gridrows::clear() {
    byid_ = dbstmt();
    scan_ = dbstmt();
    conn_.reset();
    std::vector<std::string>().swap(header_);
    params_.clear();
    std::vector<std::vector<long long>>().swap(ids_);
    count_ = 0;
    for (auto& b : cache_) {
        std::string().swap(b.text);
        std::vector<std::uint32_t>().swap(b.ends);
        b.first = SIZE_MAX;
        b.used = 0;
    }
    resumable_ = true;
    last_ = top_ = 0;
    started_ = false;
    done_ = true;
    failure_.clear();
}

}  // namespace rentora
