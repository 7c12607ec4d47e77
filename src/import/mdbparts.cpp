/*
 * Catches what libmdb prints on standard error and turns it into an importerror, checks pages,
 * rows, usage maps and memo chains against the file's real size, and converts day numbers to
 * dates. The row functions work on raw page bytes given by the caller, while the map and memo
 * functions go through the MdbHandle, whose pg_buf holds the page last read into it. For a usage
 * map the order matters: map_readable() comes before maps_inside(), which reads the map unchecked,
 * and datapages() walks it last.
 */
#include "import/mdbparts.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "import/jetfile.h"

namespace rentora::mdbparts {

namespace {

// A slot word holds the row's start in its low 13 bits and marks above them: 0x4f80 is a moved row
// whose bytes start at 0xf80.
constexpr int offset_mask = 0x1fff;
constexpr int deleted_flag = 0x8000;
constexpr int moved_flag = 0x4000;

// Low byte first: the bytes 34 12 give 0x1234. The result is never negative.
int word(const unsigned char* pg, int at) { return pg[at] | (pg[at + 1] << 8); }

// A length of zero or less counts nothing, which covers a memo no longer than its header.
std::size_t questionmarks(const unsigned char* p, long n) {
    std::size_t k = 0;
    for (long i = 0; i < n; ++i) k += p[i] == '?';
    return k;
}

}  // namespace

voice::voice() {
    caught_ = std::tmpfile();
    if (caught_ != nullptr) redirect();
}

void voice::redirect() {
    if (caught_ == nullptr) return;
    // Text still buffered belongs to the old target and must leave before the descriptor changes.
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    if (saved_ >= 0 && ::dup2(::fileno(caught_), STDERR_FILENO) >= 0) return;
    // Nothing to catch with: libmdb then speaks as it always did.
    if (saved_ >= 0) ::close(saved_);
    // With -1 here restore() does nothing, and with caught_ null lines() comes back empty.
    saved_ = -1;
    std::fclose(caught_);
    caught_ = nullptr;
}

voice::~voice() {
    restore();
    if (caught_) std::fclose(caught_);
}

// Does nothing unless a redirect is in force, so lines() and the destructor can both call it.
void voice::restore() {
    if (saved_ < 0) return;
    // Flushed while the descriptor still points at the temporary file, or the last words caught
    // would appear on the real standard error.
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    saved_ = -1;
}

// Ends the catching for good: the temporary file is closed here, and a second call returns no
// lines. Empty lines are dropped.
std::vector<std::string> voice::lines() {
    restore();
    std::vector<std::string> out;
    if (caught_ == nullptr) return out;
    // The duplicated descriptor shares its file offset with caught_, which therefore stands after
    // the last text written.
    std::rewind(caught_);
    std::string line;
    for (int c; (c = std::fgetc(caught_)) != EOF;) {
        if (c != '\n') {
            line += static_cast<char>(c);
        } else if (!line.empty()) {
            out.push_back(line);
            line.clear();
        }
    }
    // A last message without a newline still counts.
    if (!line.empty()) out.push_back(line);
    std::fclose(caught_);
    caught_ = nullptr;
    return out;
}

std::string truncated(const std::filesystem::path& file, std::uint32_t page) {
    return file.string() + " 不完整（文件被截断或已损坏）：第 " + std::to_string(page) +
           " 页不在文件中，没有导入任何数据。";
}

// Returns only when there are no lines. All of them are searched for a page number first, so a
// missing page is reported as truncation even if other complaints came before it.
void heard(const std::vector<std::string>& lines, const std::filesystem::path& file, std::size_t pagesize) {
    if (lines.empty()) return;
    for (const auto& l : lines) {
        unsigned long n = 0;
        if (std::sscanf(l.c_str(), "offset %lu is beyond EOF", &n) == 1) {
            // The message gives a byte offset: 20480 with pages of 4096 is page 5.
            throw importerror(truncated(file, static_cast<std::uint32_t>(n / pagesize)));
        }
        if (std::sscanf(l.c_str(), "error: reading page %lu", &n) == 1 ||
            std::sscanf(l.c_str(), "mdb_read_table: Unable to read page %lu", &n) == 1 ||
            std::sscanf(l.c_str(), "Unable to seek to page %lu", &n) == 1) {
            throw importerror(truncated(file, static_cast<std::uint32_t>(n)));
        }
    }
    std::vector<std::string> said;
    for (const auto& l : lines) said.push_back("读取库 libmdb 的原话：" + l);
    throw importerror(file.string() + " 已损坏，其中有读取库 libmdb 无法读懂的部分，没有导入任何数据。", said);
}

int statedrows(const unsigned char* pg, int rowcount_offset) { return word(pg, rowcount_offset); }

// Caps the stated count at the slots that fit behind it, so a damaged count cannot lead past the
// page. With 4096 bytes and the count at 12, that is (4096 - 12 - 2) / 2 = 2041.
int slots(const unsigned char* pg, int rowcount_offset, int pagesize) {
    const int n = word(pg, rowcount_offset);
    return std::min(n, (pagesize - rowcount_offset - 2) / 2);
}

// Four bytes, low byte first, with the row in the lowest byte and the page above it: 03 2a 00 00
// is row 3 of page 42. The caller makes sure that all four lie in the page.
std::uint32_t pointer(const unsigned char* pg, int start) {
    return static_cast<std::uint32_t>(pg[start]) | static_cast<std::uint32_t>(word(pg, start + 1)) << 8 |
           static_cast<std::uint32_t>(pg[start + 3]) << 24;
}

// r must be below slots(). len is set only once the start has proved valid, so it means nothing
// after deleted or an early bad. With target set, the deleted mark is not looked at.
slot findrow(const unsigned char* pg, int rco, int pagesize, int r, int& start, std::size_t& len, bool target) {
    const int w = word(pg, rco + 2 + 2 * r);
    // Access marks a deleted row in its slot and leaves the slot until the
    // file is compacted, often pointing at the page end: its bytes are no row.
    // A deleted moved row keeps both marks.
    if (!target && (w & deleted_flag)) return slot::deleted;
    // A row is moved once, from its own slot: a pointer never names another.
    if (target && (w & moved_flag)) return slot::bad;
    start = w & offset_mask;
    const int n = slots(pg, rco, pagesize);
    if (start < rco + 2 + 2 * n || start >= pagesize) return slot::bad;
    // A deleted slot that kept its place still holds its bytes, so every slot bounds the rows below it.
    int end = pagesize;
    // The row ends at the nearest higher start, whatever the slot order: with starts 4000, 3900
    // and 3950, the row at 3900 is 50 bytes long.
    for (int k = 0; k < n; ++k) {
        const int other = word(pg, rco + 2 + 2 * k) & offset_mask;
        if (k != r && other > start && other < end) end = other;
    }
    len = static_cast<std::size_t>(end - start);
    // A moved row's bytes begin with the four-byte pointer to its new place, so fewer cannot be
    // followed.
    if (w & moved_flag) return len >= 4 ? slot::moved : slot::bad;
    return slot::row;
}

bool map_row_there(MdbHandle* mdb, unsigned long tdef, std::uintmax_t pages) {
    const int pgsize = static_cast<int>(mdb->fmt->pg_size);
    if (mdb_read_pg(mdb, tdef) != pgsize) return false;
    // Taken before the next read, which overwrites pg_buf. Afterwards the buffer holds the map's
    // page, not the definition.
    const auto pg_row = static_cast<std::uint32_t>(mdb_get_int32(mdb->pg_buf, mdb->fmt->tab_usage_map_offset));
    if ((pg_row >> 8) >= pages || mdb_read_pg(mdb, pg_row >> 8) != pgsize) return false;
    return static_cast<int>(pg_row & 0xff) < slots(mdb->pg_buf, mdb->fmt->row_count_offset, pgsize);
}

// Five bytes are the least a map needs: its type and one four-byte page number.
bool map_readable(MdbTableDef* t) {
    return t->usage_map != nullptr && t->map_sz >= 5 && (t->usage_map[0] == 0 || t->usage_map[0] == 1);
}

// A map of type 1 lists page numbers from byte 1 on; 69 bytes hold 17 of them. Type 0 has no such
// list and passes.
bool maps_inside(MdbTableDef* t, std::uintmax_t pages) {
    if (t->usage_map[0] != 1) return true;
    for (std::size_t at = 1; at + 4 <= t->map_sz; at += 4) {
        const auto pg = static_cast<std::uint32_t>(mdb_get_int32(t->usage_map, static_cast<int>(at)));
        if (pg >= pages) return false;
    }
    return true;
}

std::vector<std::uint32_t> datapages(MdbHandle* mdb, MdbTableDef* t) {
    std::vector<std::uint32_t> out;
    std::uint32_t at = 0;
    for (;;) {
        const gint32 next = mdb_map_find_next(mdb, t->usage_map, t->map_sz, at);
        // Each page must lie beyond the last one, so the list rises strictly and a map that leads
        // backwards cannot loop forever.
        if (next <= 0 || static_cast<std::uint32_t>(next) <= at) break;
        at = static_cast<std::uint32_t>(next);
        out.push_back(at);
    }
    return out;
}

// start is the field's place in mdb->pg_buf. The header's top bit means the text follows in the
// row, the next bit means it fills one row elsewhere, and neither means a chain of parts with the
// length in the low 24 bits.
memo lookmemo(MdbHandle* mdb, int start, int size, std::uintmax_t pages) {
    memo m;
    const auto head = static_cast<std::uint32_t>(mdb_get_int32(mdb->pg_buf, start));
    if (head & 0x80000000u) {
        m.marks = questionmarks(mdb->pg_buf + start + MDB_MEMO_OVERHEAD, size - MDB_MEMO_OVERHEAD);
        return m;
    }
    if ((head & 0x40000000u) == 0 && (head & 0xff000000u) != 0) {
        m.state = memo::broken;
        return m;
    }
    auto pg_row = static_cast<std::uint32_t>(mdb_get_int32(mdb->pg_buf, start + 4));
    // Each part is checked to lie in the file before libmdb is asked for it.
    const auto reach = [&](void*& buf, int& at, std::size_t& len) {
        // A page past the end of the file is missing, and m.page names it; page 0 or a row libmdb
        // cannot find is broken.
        const std::uint32_t pg = pg_row >> 8;
        if (pg >= pages)
            m.state = memo::missing, m.page = pg;
        else if (pg == 0 || mdb_find_pg_row(mdb, static_cast<int>(pg_row), &buf, &at, &len) != 0)
            m.state = memo::broken;
        return m.state == memo::fine;
    };
    void* buf = nullptr;
    int at = 0;
    std::size_t len = 0;
    if (head & 0x40000000u) {
        if (reach(buf, at, len)) m.marks = questionmarks(static_cast<unsigned char*>(buf) + at, static_cast<long>(len));
        return m;
    }
    const std::size_t stated = head & 0x00ffffffu;
    std::size_t found = 0;
    // Each part starts with the pointer to the next, and zero ends the chain: parts of 2004 and
    // 1004 bytes carry 3000 of text. The limit stops a chain that runs in a circle; pg_row is then
    // not zero, and the memo counts as broken.
    for (int parts = 0; pg_row != 0 && parts < 100000; ++parts) {
        if (!reach(buf, at, len)) return m;
        if (len < 4) break;
        found += len - 4;
        m.marks += questionmarks(static_cast<unsigned char*>(buf) + at + 4, static_cast<long>(len) - 4);
        pg_row = static_cast<std::uint32_t>(mdb_get_int32(buf, at));
    }
    // libmdb cuts a chain longer than its header says and pads a shorter one: neither is the text.
    if (pg_row != 0 || found != stated) m.state = memo::broken;
    return m;
}

// The month is checked before it indexes days. 2000-02-29 passes, 1900-02-29 does not.
bool realdate(int y, int m, int d) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12 || d < 1) return false;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= days[m - 1] + (m == 2 && leap);
}

// Writes the date alone and drops the time of day; out is untouched on false. The lower bound lies
// a day below the first date because -657434.75 is still 0100-01-01, at 18:00.
bool accessdate(double value, std::string& out) {
    // 0100-01-01 is day -657434 and 9999-12-31 day 2958465, the whole range Access allows.
    if (!std::isfinite(value) || value <= -657435.0 || value >= 2958466.0) return false;
    const long long day = static_cast<long long>(value);  // toward day 0: the time runs forward either side
    // Counts days from 0000-03-01, so that a leap day ends its year. Day 2 gives z = 693901, era
    // 4, yoe 299, doy 306 and mp 10, which is 1900-01-01.
    const long long z = day - 25569 + 719468;             // 1899-12-30 is 25569 days before 1970-01-01
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February close a year begun in March, so they belong to the next calendar year.
    const int y = static_cast<int>(yoe + era * 400 + (m <= 2));
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
    out = buf;
    return true;
}

}  // namespace rentora::mdbparts
