#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/dbconn.h"

namespace rentora {

// The rows of a query for the result grid, read on demand. Only the rowid of
// each row is kept, so that a result of a million films costs 8 bytes a row;
// the cells are read from the file when they are looked at, a block of rows at
// a time, on a connection of the grid's own that one thread uses.
//
// The rowids are found in slices (more()), in rowid order, each slice
// resuming after the last rowid found; between two slices no statement is
// open, so that the grid never holds the file against a writer.
class gridrows {
public:
    gridrows() = default;
    // "select * from TABLE REST", REST being empty or "where CONDITION".
    gridrows(std::shared_ptr<dbconn> conn, const std::string& table, const std::string& rest, dbparams params);
    ~gridrows();
    gridrows(gridrows&&) noexcept;
    gridrows& operator=(gridrows&&) noexcept;
    gridrows(const gridrows&) = delete;
    gridrows& operator=(const gridrows&) = delete;

    const std::vector<std::string>& header() const { return header_; }
    std::size_t columns() const { return header_.size(); }
    // The rows found so far.
    std::size_t rows() const { return count_; }
    // Every row of the query has been found (or the search stopped).
    bool complete() const { return done_; }
    // How far the search has come through the table, from 0 to 1.
    double progress() const;

    // Finds further rows for about `budget`; true once complete. A failure of
    // the file ends the search with the rows found so far, kept in failure().
    bool more(std::chrono::microseconds budget);
    // Finds every remaining row.
    void findall();
    // Ends the search with the rows found so far.
    void stop() { done_ = true; }
    const std::string& failure() const { return failure_; }

    // A cell's text: valid until the next call of cell(). A row that is gone
    // from the file since it was found reads as empty cells.
    std::string_view cell(std::size_t row, std::size_t column) const;
    long long rowid(std::size_t row) const;

    // The memory the grid holds, its row cache included.
    std::size_t bytes() const;
    // Gives back the rows, the cache and the connection.
    void clear();

private:
    static constexpr std::size_t chunkrows = 1 << 16;  // rowids per chunk at most
    static constexpr std::size_t blockrows = 64;       // rows read into the cache at a time
    static constexpr std::size_t blocks = 4;

    struct block {
        std::size_t first = SIZE_MAX;  // its first row; SIZE_MAX: empty
        std::uint64_t used = 0;        // the cache's clock when it was last read
        std::string text;
        std::vector<std::uint32_t> ends;
    };

    void push(long long id);
    const block& load(std::size_t first) const;

    std::shared_ptr<dbconn> conn_;  // first in, last out: the statements go before it
    std::vector<std::string> header_;
    dbparams params_;
    dbstmt scan_;  // the rowids after ?, in rowid order
    bool resumable_ = true;
    long long last_ = 0;
    long long top_ = 0;  // the largest rowid of the table when the search began
    bool started_ = false;
    bool done_ = true;
    std::string failure_;
    std::vector<std::vector<long long>> ids_;
    std::size_t count_ = 0;

    mutable dbstmt byid_;
    mutable std::array<block, blocks> cache_;
    mutable std::uint64_t clock_ = 0;
};

}  // namespace rentora
