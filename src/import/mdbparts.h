#pragma once

// The pieces of an Access file that the import reads past libmdb: the row
// slots of a data page, the pages a table owns, long values and dates. libmdb
// reads each of them too, but stops the process, prints English lines or
// gives a wrong value where a shop's real file is damaged or uncommon.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <type_traits>  // before glib, whose C++ parts must not fall under libmdb's extern "C"
#include <vector>

#include <mdbtools.h>

namespace rentora::mdbparts {

// What libmdb writes on standard error while one of these lives is caught
// instead of reaching the shop owner's terminal.
class voice {
public:
    voice();
    ~voice();
    voice(const voice&) = delete;
    voice& operator=(const voice&) = delete;
    // Ends the catching and gives the lines caught.
    std::vector<std::string> lines();
    // Runs `f` with standard error as it was, for what the program itself says.
    template <class F>
    void outside(F&& f) {
        restore();
        try {
            f();
        } catch (...) {
            redirect();
            throw;
        }
        redirect();
    }

private:
    void restore();
    void redirect();
    int saved_ = -1;
    std::FILE* caught_ = nullptr;
};

// Turns what libmdb said into an importerror: a page it could not read is a
// file cut short, anything else a damaged file. Does nothing for no lines.
void heard(const std::vector<std::string>& lines, const std::filesystem::path& file, std::size_t pagesize);

// The message for a file in which page `page` is missing.
std::string truncated(const std::filesystem::path& file, std::uint32_t page);

// One row slot of a data page. Jet marks a deleted row with 0x8000 in its
// slot, and a row moved to another page with 0x4000: its slot then holds the
// 4-byte pointer (row number, then page) to where the row now is, and that
// slot is marked deleted so that a reader going page by page passes it by.
enum class slot { row, deleted, moved, bad };
// Where row `r` of the page in `pg` lies. A row ends where the nearest row
// above it on the page starts, or at the page end. A moved row's `start` and
// `len` are those of its pointer. `target` reads the slot a pointer names,
// which is marked deleted by design.
slot findrow(const unsigned char* pg, int rowcount_offset, int pagesize, int r, int& start, std::size_t& len,
             bool target = false);
// The row slots a page holds, no more than fit on it.
int slots(const unsigned char* pg, int rowcount_offset, int pagesize);
// The row count a page states. A row is named by one byte, so a page that
// states more than 256 rows is damaged.
int statedrows(const unsigned char* pg, int rowcount_offset);
inline constexpr int max_rows_per_page = 256;
// The page and row a moved row's pointer names.
std::uint32_t pointer(const unsigned char* pg, int start);

// A table's used-pages map, which libmdb walks without looking at it. The
// pointer in the definition at page `tdef` names a row its page holds:
bool map_row_there(MdbHandle* mdb, unsigned long tdef, std::uintmax_t pages);
// the map is of a kind libmdb knows (0 holds the page bits itself, 1 names
// map pages) and holds the header of its kind, the kind and a page number:
bool map_readable(MdbTableDef* t);
// and the map pages of a large table lie inside the file, since libmdb ends
// the process when one lies past its end.
bool maps_inside(MdbTableDef* t, std::uintmax_t pages);

// The data pages the usage map of a table names, in order. Its map pages must
// lie inside the file (see jetfile::read).
std::vector<std::uint32_t> datapages(MdbHandle* mdb, MdbTableDef* t);

// A memo as its header tells it: where its parts are and whether they add up.
struct memo {
    enum { fine, missing, broken } state = fine;
    std::uint32_t page = 0;  // the missing page
    std::size_t marks = 0;   // question marks among the stored bytes
};
// Follows the long-value pages of the memo at `start` (of `size` bytes) in
// libmdb's page buffer, never asking for a page at or past `pages`.
memo lookmemo(MdbHandle* mdb, int start, int size, std::uintmax_t pages);

// An Access date (days since 1899-12-30, the time of day as the fraction, a
// negative day counted back with the time still forward) as YYYY-MM-DD; false
// for a value outside Access's years 100 to 9999.
bool accessdate(double value, std::string& out);
// Whether a year, month and day name a day of the calendar.
bool realdate(int y, int m, int d);

}  // namespace rentora::mdbparts
