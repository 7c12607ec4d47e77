/*
 * Measures a UTF-8 sequence from its lead byte, and checks a whole text by stepping from sequence
 * to sequence.
 */
#include "data/utf8.h"

namespace rentora {

std::size_t utf8_at(std::string_view s, std::size_t at) {
    // Past the end reads as 0, which is no continuation byte, so a cut sequence fails below.
    const auto b = [&](std::size_t i) { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0u; };
    const unsigned c = b(at);
    const auto cont = [&](std::size_t i) { return (b(i) & 0xC0) == 0x80; };
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF) return cont(at + 1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        // E0 9F would be overlong; ED A0 would start the surrogates at U+D800.
        const unsigned lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
        return b(at + 1) >= lo && b(at + 1) <= hi && cont(at + 2) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        // F0 8F would be overlong; F4 90 would reach U+110000.
        const unsigned lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
        return b(at + 1) >= lo && b(at + 1) <= hi && cont(at + 2) && cont(at + 3) ? 4 : 0;
    }
    return 0;
}

bool isutf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = utf8_at(s, i);
        // Going on with 0 would never advance.
        if (n == 0) return false;
        i += n;
    }
    return true;
}

}  // namespace rentora
