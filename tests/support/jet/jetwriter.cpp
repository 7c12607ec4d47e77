/*
 * Builds a Jet database in memory as a list of fixed-size pages and then writes the pages to disk
 * in order. A page's index in the list is its number in the file, so tables, rows, long values and
 * usage maps refer to one another by index. write() runs the steps in an order set by those
 * references: definition pages are reserved first, rows are placed next, then the usage maps that
 * list the row pages, then the definitions that point at the maps, and the header last. The
 * encoding helpers turn values into bytes, and the page holder decides where those bytes land.
 */
#include "jetwriter.h"

#include "jetbytes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace jetfixture {

namespace {

using namespace detail;

// Decides which half of a row a column goes to: fixed columns sit at a constant offset, text and
// memo are found through the row's offset table.
bool fixed(coltype t) { return t != t_text && t != t_memo; }
// For fixed types this is the number of bytes in the row. For text it is the declared maximum, 510
// bytes or 255 two-byte characters, and a memo declares 0.
unsigned width(coltype t) { return t == t_int ? 2 : t == t_long ? 4 : t == t_text ? 510 : t == t_memo ? 0 : 8; }

// Holds the pages and hands out space on them. Page 0 is the header, so a page number of 0 can
// mean "no page yet". Adding a page may move the vector's elements, so a reference to a page must
// be taken after the last call that can add one.
class file {
public:
    explicit file(format f) : f_(std::move(f)) {}
    format f_;
    std::vector<bytes> pages;

    std::uint32_t newpage(std::uint8_t type) {
        pages.emplace_back(f_.pg, 0);
        pages.back()[0] = type;
        pages.back()[1] = 1;
        return static_cast<std::uint32_t>(pages.size() - 1);
    }

    // A data page of `owner` (its definition page, or 0 for the usage maps;
    // "LVAL" pages take long values) with room for `size` more bytes.
    std::uint32_t page_for(std::uint32_t& current, std::uint32_t owner, bool lval, std::size_t size) {
        // The extra 2 bytes are for the row's slot. The limit of 255 rows keeps the row number
        // within the low byte of the pointer that place() returns.
        if (current != 0 && room(current) >= size + 2 && count(current) < 255) return current;
        current = newpage(0x01);
        bytes& p = pages[current];
        if (lval)
            std::memcpy(&p[4], "LVAL", 4);
        else
            put32(p, 4, owner);
        // An empty Jet 4 page has 4096 - 14 = 4082 bytes free, an empty Jet 3 page 2048 - 10 =
        // 2038.
        put16(p, 2, static_cast<unsigned>(room(current)));
        return current;
    }
    std::size_t count(std::uint32_t pg) const {
        const bytes& p = pages[pg];
        return p[f_.rowcount()] | (p[f_.rowcount() + 1] << 8);
    }
    // Rows grow down from the page end while slots grow up from the header, so the last slot holds
    // the lowest start. The mask drops the flags that mark() and deleted() set but keeps 0x1000,
    // the end of a 4096-byte page.
    std::size_t lowest(std::uint32_t pg) const {
        const std::size_t n = count(pg);
        if (n == 0) return f_.pg;
        const bytes& p = pages[pg];
        const std::size_t at = f_.rowcount() + 2 + (n - 1) * 2;
        return (p[at] | (p[at + 1] << 8)) & 0x1fff;
    }
    // After one 100-byte row a Jet 4 page has its lowest row at 3996 and its slots ending at 16,
    // which leaves 3980 bytes.
    std::size_t room(std::uint32_t pg) const {
        const std::size_t used = f_.rowcount() + 2 + count(pg) * 2;
        return lowest(pg) - used;
    }
    // Stores a row; gives its page and row number as Jet points at rows.
    std::uint32_t place(std::uint32_t& current, std::uint32_t owner, bool lval, const bytes& row) {
        // Checked before a page is chosen, because page_for() does not test whether a fresh page
        // is large enough.
        if (row.size() + 2 + f_.rowcount() + 2 > f_.pg) throw std::runtime_error("row larger than a page");
        const std::uint32_t pg = page_for(current, owner, lval, row.size());
        bytes& p = pages[pg];
        const std::size_t n = count(pg);
        // Both the row number and the start must be read before the count goes up, since lowest()
        // uses the count to find the last slot.
        const std::size_t at = lowest(pg) - row.size();
        std::copy(row.begin(), row.end(), p.begin() + static_cast<long>(at));
        put16(p, f_.rowcount() + 2 + n * 2, static_cast<unsigned>(at));
        put16(p, f_.rowcount(), static_cast<unsigned>(n + 1));
        // Recomputed last, when the new slot and count are in place, so that the stored free space
        // includes them.
        put16(p, 2, static_cast<unsigned>(room(pg)));
        // Row 3 of page 5 gives 0x503.
        return (pg << 8) | static_cast<std::uint32_t>(n);
    }
    // Ors `flags` into the slot of row `pg_row` (as place() gives it).
    void mark(std::uint32_t pg_row, unsigned flags) {
        // The offset bits stay as they are, so lowest() still finds the right place for the next
        // row.
        bytes& p = pages[pg_row >> 8];
        const std::size_t at = f_.rowcount() + 2 + (pg_row & 0xff) * 2;
        put16(p, at, (p[at] | (p[at + 1] << 8)) | flags);
    }
    // A slot as Access leaves it for a deleted row; gives its page.
    std::uint32_t deleted(std::uint32_t& current, std::uint32_t owner) {
        const std::uint32_t pg = page_for(current, owner, false, 0);
        bytes& p = pages[pg];
        const std::size_t n = count(pg);
        // The slot repeats the current lowest start, so the deleted row takes no space beyond its
        // slot and the next row goes right below the one before. As the first slot of a Jet 4 page
        // it is 0xc000 | 0x1000 = 0xd000.
        put16(p, f_.rowcount() + 2 + n * 2, static_cast<unsigned>(0xc000 | lowest(pg)));
        put16(p, f_.rowcount(), static_cast<unsigned>(n + 1));
        put16(p, 2, static_cast<unsigned>(room(pg)));
        return pg;
    }
};

// The table is pointed at, not owned, so it must outlive this record. The data pages are collected
// while rows are placed, and both map pointers must be set before writetdef() reads them.
struct laidtable {
    const table* t;
    std::uint32_t tdef;
    bool system;
    std::vector<std::uint32_t> datapages;
    std::uint32_t usedmap = 0, freemap = 0;
};

// A memo: short texts inside the row, one long-value row for a page's worth,
// a chain of long-value pages beyond that.
bytes memo(file& out, std::uint32_t& lvalpage, const bytes& text) {
    bytes m;
    const std::size_t inline_limit = 200;
    // Leaves room for the row count, one slot, the 4-byte pointer to the next part and 8 spare
    // bytes: 4068 bytes in Jet 4, 2024 in Jet 3.
    const std::size_t chunk = out.f_.pg - out.f_.rowcount() - 2 - 2 - 4 - 8;
    if (text.size() <= inline_limit) {
        // The field is 12 bytes in each form, and the top bits of the length tell the forms apart:
        // 0x80000000 for inline, 0x40000000 for a single row, neither for a chain. A 50-byte text
        // gives 0x80000032 and 62 bytes in the row.
        add32(m, 0x80000000u | static_cast<std::uint32_t>(text.size()));
        add32(m, 0);
        add32(m, 0);
        addbytes(m, text);
    } else if (text.size() <= chunk) {
        lvalpage = 0;  // a fresh page, so that the value fits
        const std::uint32_t at = out.place(lvalpage, 0, true, text);
        add32(m, 0x40000000u | static_cast<std::uint32_t>(text.size()));
        add32(m, at);
        add32(m, 0);
    } else {
        // Written back to front, so that each part can name the next.
        std::uint32_t next = 0;
        std::vector<bytes> parts;
        // In Jet 4 a text of 10000 bytes is cut into parts of 4068, 4068 and 1864 bytes.
        for (std::size_t i = 0; i < text.size(); i += chunk) {
            parts.emplace_back(text.begin() + static_cast<long>(i),
                               text.begin() + static_cast<long>(std::min(text.size(), i + chunk)));
        }
        for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
            bytes r;
            // The last part is written first and gets 0, which ends the chain. When the loop is
            // done, `next` names the first part.
            add32(r, next);
            addbytes(r, *it);
            lvalpage = 0;
            next = out.place(lvalpage, 0, true, r);
        }
        add32(m, static_cast<std::uint32_t>(text.size()));
        add32(m, next);
        add32(m, 0);
    }
    return m;
}

bytes fixedvalue(const column& c, const value& v) {
    // A null still fills its full width with zeros, so the columns after it keep their offsets;
    // the null mask is what marks it as null.
    bytes b(width(c.type), 0);
    if (std::holds_alternative<std::monostate>(v)) return b;
    if (c.type == t_int || c.type == t_long) {
        // A double is rounded to the nearest whole number, and a text must parse as one or
        // std::stoll throws.
        long long n = std::holds_alternative<long long>(v) ? std::get<long long>(v)
                      : std::holds_alternative<double>(v)  ? std::llround(std::get<double>(v))
                                                           : std::stoll(std::get<std::string>(v));
        // Stored low byte first and cut to the column's width.
        for (std::size_t i = 0; i < b.size(); ++i) b[i] = (static_cast<unsigned long long>(n) >> (8 * i)) & 0xff;
        return b;
    }
    // Text is accepted here for a datetime alone; for a double column it ends in
    // std::bad_variant_access.
    double d = c.type == t_datetime && std::holds_alternative<std::string>(v) ? days(std::get<std::string>(v))
               : std::holds_alternative<double>(v)                            ? std::get<double>(v)
                                                   : static_cast<double>(std::get<long long>(v));
    std::memcpy(b.data(), &d, 8);
    return b;
}

// A row is the column count, the fixed values, the variable data, the offset table and the null
// mask, in that order. Memo texts too long to go inline are placed on their own pages during this
// call, so pages may be added before the row itself is placed.
bytes encoderow(file& out, std::uint32_t& lvalpage, const table& t, const row& r) {
    const format& f = out.f_;
    const std::size_t n = t.columns.size();
    bytes fixedpart, varpart;
    std::vector<std::size_t> offsets;
    bytes nullmask((n + 7) / 8, 0);
    const std::size_t head = f.jet4() ? 2 : 1;
    for (std::size_t i = 0; i < n; ++i) {
        const column& c = t.columns[i];
        // A row shorter than the column list is padded with nulls.
        const value v = i < r.size() ? r[i] : value{};
        const bool isnull = std::holds_alternative<std::monostate>(v);
        // A set bit means the value is present. Column 9 is bit 1 of byte 1.
        if (!isnull) nullmask[i / 8] |= static_cast<std::uint8_t>(1u << (i % 8));
        if (fixed(c.type)) {
            addbytes(fixedpart, fixedvalue(c, v));
            continue;
        }
        offsets.push_back(0);  // filled below, once the fixed part's size is known
        if (isnull) {
            // A null takes no data: it starts where the next variable column starts, so its length
            // comes out as 0.
            offsets.back() = varpart.size();
            continue;
        }
        offsets.back() = varpart.size();
        std::string text = std::holds_alternative<std::string>(v) ? std::get<std::string>(v)
                           : std::holds_alternative<long long>(v) ? std::to_string(std::get<long long>(v))
                                                                  : std::to_string(std::get<double>(v));
        if (c.type == t_text)
            addbytes(varpart, encode(f, text, true));
        else if (!text.empty())
            addbytes(varpart, memo(out, lvalpage, encode(f, text, false)));
    }
    bytes rowbytes;
    if (f.jet4())
        add16(rowbytes, static_cast<unsigned>(n));
    else
        add8(rowbytes, static_cast<unsigned>(n));
    addbytes(rowbytes, fixedpart);
    // Offsets count from the start of the row, so they include the column count at its head.
    const std::size_t varstart = head + fixedpart.size();
    addbytes(rowbytes, varpart);
    if (!offsets.empty()) {
        // The table is the end of the data, the starts from last column to first, then their
        // number. In Jet 4, one 4-byte fixed column and texts of 3 and 5 bytes give varstart 6 and
        // the entries 14, 9, 6, 2.
        const std::size_t eod = varstart + varpart.size();
        if (f.jet4()) {
            add16(rowbytes, static_cast<unsigned>(eod));
            for (auto it = offsets.rbegin(); it != offsets.rend(); ++it)
                add16(rowbytes, static_cast<unsigned>(varstart + *it));
            add16(rowbytes, static_cast<unsigned>(offsets.size()));
        } else {
            add8(rowbytes, static_cast<unsigned>(eod));
            for (auto it = offsets.rbegin(); it != offsets.rend(); ++it)
                add8(rowbytes, static_cast<unsigned>(varstart + *it));
            add8(rowbytes, static_cast<unsigned>(offsets.size()));
        }
    }
    addbytes(rowbytes, nullmask);
    // Jet 3 offsets are one byte. At least four bytes follow the variable data, so within this
    // limit the end offset is at most 252 and fits.
    if (!f.jet4() && rowbytes.size() > 256) throw std::runtime_error("this writer keeps Jet 3 rows under 256 bytes");
    return rowbytes;
}

// A zero byte, the first page number, then one bit for each page from there on. Pages 5, 7 and 14
// give first page 5 and the bit bytes 0x05 0x02. An empty list gives six zero bytes, a map with no
// page in it.
bytes usagemap(const std::vector<std::uint32_t>& pagelist) {
    bytes m;
    add8(m, 0);
    const std::uint32_t first = pagelist.empty() ? 0 : *std::min_element(pagelist.begin(), pagelist.end());
    const std::uint32_t last = pagelist.empty() ? 0 : *std::max_element(pagelist.begin(), pagelist.end());
    add32(m, first);
    bytes bits((last - first) / 8 + 1, 0);
    for (std::uint32_t p : pagelist) bits[(p - first) / 8] |= static_cast<std::uint8_t>(1u << ((p - first) % 8));
    addbytes(m, bits);
    return m;
}

// Fills the page reserved for the table. It needs the final map pointers, and the whole definition
// must fit on that one page.
void writetdef(file& out, const laidtable& lt) {
    const format& f = out.f_;
    bytes& p = out.pages[lt.tdef];
    const table& t = *lt.t;
    unsigned nvar = 0;
    for (const auto& c : t.columns) nvar += !fixed(c.type);
    const std::size_t ncols = t.columns.size();
    const std::size_t b = 8;  // the definition block follows the page header
    // A stated count wins, even when it differs from the rows present. Otherwise `deleted` must
    // name existing rows, each once, for the subtraction to hold.
    const auto live = static_cast<std::uint32_t>(t.stated >= 0 ? static_cast<std::size_t>(t.stated)
                                                               : t.rows.size() - t.deleted.size());
    std::size_t at;
    if (f.jet4()) {
        put32(p, b + 8, live);
        p[40] = lt.system ? 0x53 : 0x4e;
        put16(p, 41, static_cast<unsigned>(ncols));
        put16(p, 43, nvar);
        put16(p, 45, static_cast<unsigned>(ncols));
        put32(p, 55, lt.usedmap);
        put32(p, 59, lt.freemap);
        at = 63;
    } else {
        put32(p, b + 4, live);
        p[20] = lt.system ? 0x53 : 0x4e;
        put16(p, 21, static_cast<unsigned>(ncols));
        put16(p, 23, nvar);
        put16(p, 25, static_cast<unsigned>(ncols));
        put32(p, 35, lt.usedmap);
        put32(p, 39, lt.freemap);
        at = 43;
    }
    // These must advance just as encoderow() lays out values. Columns of type long, int and
    // datetime get the fixed offsets 0, 4 and 6, while text and memo columns are numbered by their
    // place in the offset table.
    unsigned fixedoffset = 0, varnum = 0;
    bytes entries;
    for (std::size_t i = 0; i < ncols; ++i) {
        const column& c = t.columns[i];
        const bool isfixed = fixed(c.type);
        bytes e(f.jet4() ? 25 : 18, 0);
        e[0] = c.type;
        const std::size_t o = f.jet4() ? 5 : 1;
        put16(e, o, static_cast<unsigned>(i));
        put16(e, o + 2, isfixed ? 0 : varnum);
        put16(e, o + 4, static_cast<unsigned>(i));
        if (f.jet4()) {
            if (!isfixed) put16(e, 11, 0x409);
            e[15] = isfixed ? 0x03 : 0x02;
            e[16] = c.type == t_text ? 0x01 : 0x00;
            put16(e, 21, isfixed ? fixedoffset : 0);
            put16(e, 23, width(c.type));
        } else {
            if (!isfixed) put16(e, 7, 0x409), put16(e, 9, 936);
            e[13] = isfixed ? 0x03 : 0x02;
            put16(e, 14, isfixed ? fixedoffset : 0);
            // Jet 3 text is declared as 255 bytes, not the 510 that width() gives for two-byte
            // characters.
            put16(e, 16, c.type == t_text ? 255 : width(c.type));
        }
        if (isfixed)
            fixedoffset += width(c.type);
        else
            ++varnum;
        addbytes(entries, e);
    }
    // The names follow after the last column entry, in column order. The length before each counts
    // encoded bytes, not characters, so a two-character name in Jet 4 has length 4.
    for (const auto& c : t.columns) {
        const bytes name = encode(f, c.name, false);
        if (f.jet4())
            add16(entries, static_cast<unsigned>(name.size()));
        else
            add8(entries, static_cast<unsigned>(name.size()));
        addbytes(entries, name);
    }
    add16(entries, 0xffff);
    if (at + entries.size() > f.pg) throw std::runtime_error("table definition larger than a page");
    std::copy(entries.begin(), entries.end(), p.begin() + static_cast<long>(at));
    const std::size_t end = at + entries.size();
    // The length leaves out the 8-byte page header, while the free space is counted from the real
    // end on the page.
    put32(p, b, static_cast<std::uint32_t>(end - b));
    put16(p, 2, static_cast<unsigned>(f.pg - end));
}

// Plain RC4 with the 4-byte key repeated over the key schedule. It XORs in place, so a second run
// with the same key restores the data.
void rc4(const std::array<std::uint8_t, 4>& key, std::uint8_t* data, std::size_t n) {
    std::array<std::uint8_t, 256> s{};
    for (int i = 0; i < 256; ++i) s[i] = static_cast<std::uint8_t>(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + key[i % 4]) & 0xff;
        std::swap(s[i], s[j]);
    }
    for (std::size_t k = 0, i = 0, j = 0; k < n; ++k) {
        i = (i + 1) & 0xff;
        j = (j + s[i]) & 0xff;
        std::swap(s[i], s[j]);
        data[k] ^= s[(s[i] + s[j]) & 0xff];
    }
}

void writeheader(file& out, const options& o) {
    const format& f = out.f_;
    bytes& p = out.pages[0];
    p[0] = 0x00;
    p[1] = 0x01;
    std::memcpy(&p[4], "Standard Jet DB", 15);
    put32(p, 0x14, f.jet4() ? 1 : 0);
    put16(p, 0x3c, f.jet4() ? 1252 : static_cast<unsigned>(o.headercodepage));
    put32(p, 0x3e, 0);  // no page encryption
    const double created = days("2008-08-08");
    std::uint8_t date[8];
    std::memcpy(date, &created, 8);
    const bytes pw = encode(f, o.password, false);
    const std::size_t room = f.jet4() ? 40 : 20;
    // A password longer than the field is cut. In Jet 4 it is XORed with the creation date, which
    // is stored at 0x72 so that a reader can undo this.
    for (std::size_t i = 0; i < room && i < pw.size(); ++i) p[0x42 + i] = pw[i] ^ (f.jet4() ? date[i % 8] : 0);
    if (f.jet4()) {
        put32(p, 0x6e, 0x0804);
        std::memcpy(&p[0x72], date, 8);
    } else {
        put16(p, 0x3a, 0x0804);
    }
    // Must come after the other fields are set, since it masks the page from 0x18 on, password and
    // date included. The fields before 0x18 stay readable.
    rc4({0xc7, 0xda, 0x39, 0x6b}, &p[0x18], f.jet4() ? 128 : 126);
}

}  // namespace

void write(const std::filesystem::path& path, const std::vector<table>& tables, const options& o) {
    file out(format{o.version, o.version == 4 ? 4096u : 2048u, o.codepage});
    out.newpage(0x00);                          // 0: the header
    std::uint32_t mappage = out.newpage(0x01);  // 1: the usage maps

    table catalogue{"MSysObjects",
                    {{"Id", t_long},
                     {"ParentId", t_long},
                     {"Name", t_text},
                     {"Type", t_int},
                     {"Flags", t_long},
                     {"LvProp", t_memo}},
                    {}};
    std::vector<laidtable> laid;
    // The definition pages are reserved before a row is written, because the catalogue's rows and
    // the data pages' owner fields need their numbers. The record points at `catalogue`, so rows
    // added to it below are still seen.
    laid.push_back({&catalogue, out.newpage(0x02), true, {}});
    for (const auto& t : tables) laid.push_back({&t, out.newpage(0x02), false, {}});
    // Id 2 must equal the page reserved for the catalogue, which follows the header and the map
    // page.
    catalogue.rows.push_back({2LL,
                              0x0F000001LL,
                              std::string("MSysObjects"),
                              1LL,
                              static_cast<long long>(static_cast<std::int32_t>(0x80000002u)),
                              {}});
    // Starts at 1 to skip the catalogue itself. A table's Id is its definition page, so the first
    // one given gets 3.
    for (std::size_t i = 1; i < laid.size(); ++i) {
        catalogue.rows.push_back({static_cast<long long>(laid[i].tdef), 0x0F000001LL, laid[i].t->name, 1LL, 0LL, {}});
    }

    for (auto& lt : laid) {
        // Starting from 0 for each table keeps tables from sharing pages. Moved rows fill `away`,
        // so they do not land on the page that holds their pointers.
        std::uint32_t current = 0, lvalpage = 0, away = 0;
        const auto& gone = lt.t->deleted;
        const auto& moved = lt.t->moved;
        // Lists a data page once, however many rows it holds. Long-value pages are not noted, so
        // they stay out of the usage map.
        const auto note = [&](std::uint32_t pg) {
            if (std::find(lt.datapages.begin(), lt.datapages.end(), pg) == lt.datapages.end())
                lt.datapages.push_back(pg);
        };
        for (std::size_t i = 0; i < lt.t->rows.size(); ++i) {
            const bool isgone = std::find(gone.begin(), gone.end(), i) != gone.end();
            if (std::find(moved.begin(), moved.end(), i) != moved.end()) {
                if (current == 0) out.page_for(current, lt.tdef, false, 4);  // the pointer's page comes first
                const bytes row = encoderow(out, lvalpage, *lt.t, lt.t->rows[i]);
                const std::uint32_t to = out.place(away, lt.tdef, false, row);
                out.mark(to, 0x8000);
                bytes ptr;
                add32(ptr, to);
                const std::uint32_t from = out.place(current, lt.tdef, false, ptr);
                out.mark(from, isgone ? 0xc000 : 0x4000);
                note(from >> 8);
                note(to >> 8);
                continue;
            }
            // The shift applies to place() alone, which returns page and row; deleted() already
            // returns a bare page. A deleted row is not encoded, so its memos take no pages.
            note(isgone ? out.deleted(current, lt.tdef)
                        : out.place(current, lt.tdef, false, encoderow(out, lvalpage, *lt.t, lt.t->rows[i])) >> 8);
        }
    }
    // Page 1 is an empty data page of owner 0; place() fills it, then more if needed.
    for (auto& lt : laid) {
        // Runs after the rows of the last table are placed, when the page lists are complete. The
        // free-space map is left empty for each table.
        lt.usedmap = out.place(mappage, 0, false, usagemap(lt.datapages));
        lt.freemap = out.place(mappage, 0, false, usagemap({}));
    }
    for (const auto& lt : laid) writetdef(out, lt);
    writeheader(out, o);

    // Opened once the layout is finished, so an error thrown while building leaves a file already
    // at this path untouched.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    for (const auto& p : out.pages) file.write(reinterpret_cast<const char*>(p.data()), static_cast<long>(p.size()));
    if (!file) throw std::runtime_error("cannot write " + path.string());
}

// The column order here is the order in which a row must give its values.
std::vector<table> shoptables() {
    return {
        {"影片资料",
         {{"影片编号", t_text},
          {"影片名称", t_text},
          {"时间长度", t_long},
          {"导演", t_text},
          {"发行年度", t_int},
          {"影片介绍", t_memo},
          {"购买价格", t_long},
          {"影片类型", t_text},
          {"影片语言", t_text},
          {"影片格式", t_text},
          {"总数", t_long},
          {"出租价格", t_long}},
         {}},
        {"演员", {{"演员", t_text}, {"影片编号", t_text}}, {}},
        {"客户", {{"客户号", t_text}, {"客户姓名", t_text}, {"电话", t_text}, {"OICQ", t_text}, {"Email", t_text}}, {}},
        {"客户日志", {{"客户姓名", t_text}, {"影片编号", t_text}, {"借盘时期", t_datetime}}, {}},
        {"管理员", {{"名字", t_text}, {"密码", t_text}, {"级别", t_text}, {"解屏密码", t_text}}, {}},
        {"影片类型", {{"影片类型", t_text}}, {}},
        {"影片格式", {{"影片格式", t_text}}, {}},
        {"影片语言", {{"影片语言", t_text}}, {}},
        {"自定义", {{"购买价格", t_long}, {"出租价格", t_long}}, {}},
    };
}

// Returns a reference into the caller's vector, which adding tables can invalidate. The first
// table of that name is taken, and an unknown name throws.
table& find(std::vector<table>& tables, const std::string& name) {
    for (auto& t : tables) {
        if (t.name == name) return t;
    }
    throw std::runtime_error("no table " + name);
}

}  // namespace jetfixture
