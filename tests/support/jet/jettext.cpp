// Text and dates as Jet stores them.
#include <iconv.h>

#include <algorithm>
#include <stdexcept>

#include "jetbytes.h"

namespace jetfixture::detail {

namespace {

std::u32string decode(const std::string& s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = s[i];
        const int n = c < 0x80 ? 1 : c < 0xe0 ? 2 : c < 0xf0 ? 3 : 4;
        char32_t cp = n == 1 ? c : n == 2 ? c & 0x1f : n == 3 ? c & 0x0f : c & 0x07;
        for (int k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (s[i + k] & 0x3f);
        out += cp;
        i += n;
    }
    return out;
}

}  // namespace

bytes encode(const format& f, const std::string& s, bool compress) {
    bytes out;
    if (!f.jet4()) {
        iconv_t cd = iconv_open(f.codepage.c_str(), "UTF-8");
        if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no converter to " + f.codepage);
        out.resize(s.size() * 4 + 4);
        char* in = const_cast<char*>(s.data());
        std::size_t inleft = s.size(), outleft = out.size();
        char* o = reinterpret_cast<char*>(out.data());
        const std::size_t rc = iconv(cd, &in, &inleft, &o, &outleft);
        iconv_close(cd);
        if (rc == static_cast<std::size_t>(-1)) throw std::runtime_error("text not in " + f.codepage);
        out.resize(out.size() - outleft);
        return out;
    }
    const std::u32string cps = decode(s);
    for (char32_t c : cps) add16(out, static_cast<unsigned>(c));
    // The compressed form starts with FF FE and keeps narrow characters in one
    // byte; a 00 byte switches to two-byte characters and back, as Access
    // writes mixed Latin and Chinese. A character whose low byte is 00 would
    // read as a switch, so such a text stays plain, as does one not made shorter.
    const auto narrow = [](char32_t c) { return c > 0 && c < 0x100; };
    if (!compress || cps.empty() || std::any_of(cps.begin(), cps.end(), [](char32_t c) { return (c & 0xff) == 0; })) {
        return out;
    }
    bytes packed = {0xff, 0xfe};
    bool one_byte = true;
    for (char32_t c : cps) {
        if (narrow(c) != one_byte) {
            packed.push_back(0);
            one_byte = !one_byte;
        }
        if (one_byte)
            packed.push_back(static_cast<std::uint8_t>(c));
        else
            add16(packed, static_cast<unsigned>(c));
    }
    return packed.size() < out.size() ? packed : out;
}

double days(const std::string& iso) {
    int y = std::stoi(iso.substr(0, 4)), m = std::stoi(iso.substr(5, 2)), d = std::stoi(iso.substr(8, 2));
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const long unix_days = era * 146097L + doe - 719468L;
    return static_cast<double>(unix_days + 25569);  // 1899-12-30 is 25569 days before 1970-01-01
}

}  // namespace jetfixture::detail
