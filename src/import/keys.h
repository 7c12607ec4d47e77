#pragma once

// What the import keeps of a large table between reading it to check it and
// reading it again to write it: the numbers (a film's, a member's), each
// row's place in the old file, and, for a table that holds duplicates, the
// names of those rows. A few bytes a row, where the rows themselves take a
// kilobyte or more.

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "data/dbconn.h"
#include "import/import.h"

namespace rentora {

class keylist {
public:
    // The next written row: its key (a text or no value) and its place in the old file.
    void add(const dbvalue& key, std::size_t position);
    std::size_t size() const { return positions_.size(); }
    bool null(std::size_t i) const { return null_[i] != 0; }
    std::string_view at(std::size_t i) const { return {arena_.data() + start(i), ends_[i] - start(i)}; }
    std::size_t position(std::size_t i) const { return positions_[i]; }
    // The rows (as written, counted from 0) by folded key, each key's rows in
    // file order, in the order of the folded keys; only keys held twice or more.
    std::vector<std::vector<std::size_t>> groups();
    // Whether a row holds this key, folded as the new file compares it.
    bool holds(const std::string& folded);

private:
    std::size_t start(std::size_t i) const { return i ? ends_[i - 1] : 0; }
    void sort();
    std::string arena_;
    std::vector<std::size_t> ends_;
    std::vector<unsigned char> null_;
    std::vector<std::uint32_t> positions_;
    std::vector<std::uint32_t> sorted_;  // the rows with a key, by folded key, then file order
    bool sortedok_ = false;
};

// The changes the second reading makes to a large table's rows as it writes them.
struct renumbering {
    std::map<std::size_t, std::string> films, members;  // written row -> its new number
    // For actors and rentals: a film's old number -> the renumbered lines
    // (indexes into importreport::renumbering) of the films that held it.
    std::map<std::string, std::vector<std::size_t>> moved;
    std::set<std::size_t> follows;  // those lines whose film the rows of its number move with
};

// The duplicate lines of a keyed table, as duplicates() words them; `names`
// the name of each row in a group (see nameof).
void duplicatelines(keylist& keys, const std::vector<std::vector<std::size_t>>& groups,
                    const std::map<std::size_t, std::string>& names, const char* table, const char* label,
                    std::vector<std::string>& lines);

// New numbers for the later duplicates of films, as renumber() gives them.
void renumberfilms(keylist& keys, const std::vector<std::vector<std::size_t>>& groups,
                   const std::map<std::size_t, std::string>& names, std::vector<renumbered>& out, renumbering& plan);
// New numbers for the later duplicates of members; `top` the highest number of digits alone.
void renumbermembers(keylist& keys, const std::vector<std::vector<std::size_t>>& groups,
                     const std::map<std::size_t, std::string>& names, long long top, std::vector<renumbered>& out,
                     renumbering& plan);

// The film number of an actor's or rental's row as the renumbering moves it;
// counts each line's rows that followed or stay ambiguous.
void follow(dbparams& row, const renumbering& plan, std::vector<renumbered>& lines);

}  // namespace rentora

namespace rentora {

// What the first reading leaves for the second, which writes the rows.
struct importplan {
    keylist films, members;  // freed once the renumbering is made
    renumbering changes;
    std::vector<std::size_t> written;  // the rows each table writes, in schema order
};

}  // namespace rentora
