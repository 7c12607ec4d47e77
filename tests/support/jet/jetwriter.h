#pragma once

// Writes small Access (Jet 4, or Jet 3) files for the import's tests and bench.
// It lays out only what a reader needs: the header page, the catalogue table
// MSysObjects, one definition page per table, data pages, long-value pages for
// long memo texts and the usage maps. No indexes, as the shop's old files had none.

#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

namespace jetfixture {

enum coltype : std::uint8_t {
    t_int = 0x03,   // 16 bits
    t_long = 0x04,  // 32 bits
    t_double = 0x07,
    t_datetime = 0x08,  // the value is given as "YYYY-MM-DD"
    t_text = 0x0a,
    t_memo = 0x0c,
};

struct column {
    std::string name;
    coltype type;
};

// Null, a text (UTF-8; a date "YYYY-MM-DD" for a datetime), a whole number or a double.
using value = std::variant<std::monostate, std::string, long long, double>;
using row = std::vector<value>;

struct table {
    std::string name;
    std::vector<column> columns;
    std::vector<row> rows;
    // Rows (by index) that Access has deleted: each keeps its slot on the page,
    // marked deleted and pointing at the end of the row before it (the page
    // end for a page's first), and its bytes are gone, as Access leaves a page
    // until the file is compacted. The table's row count leaves them out.
    std::vector<std::size_t> deleted = {};
    // Rows (by index) that Jet moved to a page of their own when they grew:
    // the row's slot holds a pointer to the new place, marked 0x4000, and the
    // new place is marked deleted (0x8000) so that a page-by-page reader does
    // not meet the row twice. A moved row also in `deleted` is a deleted moved
    // row: its pointer slot is marked 0xc000 and the row bytes stay behind.
    std::vector<std::size_t> moved = {};
    // The row count the definition states; below 0, the rows that are left.
    long long stated = -1;
};

struct options {
    int version = 4;                 // 4 or 3
    std::string codepage = "CP936";  // the text encoding of a Jet 3 file
    int headercodepage = 936;        // the code page a Jet 3 header names; 0 for none
    std::string password = "jq";     // only stored, masked, as Access does
};

void write(const std::filesystem::path& file, const std::vector<table>& tables, const options& o = {});

// The nine tables of the shop's old file with the old column types, no rows.
std::vector<table> shoptables();
table& find(std::vector<table>& tables, const std::string& name);

}  // namespace jetfixture
