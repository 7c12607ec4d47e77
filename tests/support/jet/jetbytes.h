#pragma once

// The byte-level pieces the Jet file writer shares between its files.

#include <cstdint>
#include <string>
#include <vector>

namespace jetfixture::detail {

using bytes = std::vector<std::uint8_t>;

inline void put16(bytes& b, std::size_t at, unsigned v) {
    b[at] = v & 0xff;
    b[at + 1] = (v >> 8) & 0xff;
}
inline void put32(bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xff;
}
inline void add8(bytes& b, unsigned v) { b.push_back(v & 0xff); }
inline void add16(bytes& b, unsigned v) {
    b.push_back(v & 0xff);
    b.push_back((v >> 8) & 0xff);
}
inline void add32(bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xff);
}
inline void addbytes(bytes& b, const bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

struct format {
    int version;
    std::size_t pg;
    std::string codepage;
    bool jet4() const { return version == 4; }
    std::size_t rowcount() const { return jet4() ? 0x0c : 0x08; }
};

// Jet 4 keeps text as UCS-2, or in its compressed form when every character
// is below U+0100; Jet 3 keeps it in the file's code page.
bytes encode(const format& f, const std::string& s, bool compress);
// Days since 1899-12-30, Access's day 0, of a "YYYY-MM-DD".
double days(const std::string& iso);

}  // namespace jetfixture::detail
