#include "find/pinyin.h"

#include <algorithm>

namespace rentora::find {

extern const pinyinchunk pinyin_chunks[];
extern const std::size_t pinyin_chunk_count;

namespace {

// Each chunk's entries, split once, in order of their first code point: the
// table is a constant of the program.
using chunk = std::pair<char32_t, std::vector<std::string>>;
const std::vector<chunk>& table() {
    static const std::vector<chunk> chunks = [] {
        std::vector<chunk> out;
        for (std::size_t c = 0; c < pinyin_chunk_count; ++c) {
            auto& entries = out.emplace_back(pinyin_chunks[c].first, std::vector<std::string>()).second;
            entries.reserve(static_cast<std::size_t>(pinyin_chunks[c].count));
            // One entry per code point, so an entry's position is its distance from the chunk's
            // first: "a.[bc]d" from 100 gives 100 a, 101 nothing, 102 b or c, 103 d. Every '['
            // needs its ']', as the inner loop looks for nothing else.
            for (const char* p = pinyin_chunks[c].entries; *p != '\0'; ++p) {
                if (*p == '.') {
                    entries.emplace_back();
                } else if (*p == '[') {
                    std::string many;
                    while (*++p != ']') many += *p;
                    entries.push_back(std::move(many));
                } else {
                    entries.emplace_back(1, *p);
                }
            }
        }
        // letters_of searches by halving, which needs the chunks in ascending order.
        std::sort(out.begin(), out.end(), [](const chunk& a, const chunk& b) { return a.first < b.first; });
        return out;
    }();
    return chunks;
}

}  // namespace

namespace {

// The code point at i, and i moved past it; a broken byte reads as U+FFFD.
char32_t next_codepoint(std::string_view text, std::size_t& i) {
    const auto b = static_cast<unsigned char>(text[i]);
    const int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xe ? 2 : (b >> 3) == 0x1e ? 3 : -1;
    // A stray continuation byte, or a sequence cut off by the end of the text, costs one byte
    // only, so that what follows is read afresh.
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size()) {
        ++i;
        return 0xfffd;
    }
    // The mask keeps the lead byte's own bits: E4 B8 AD starts as 4, becomes 0x138, then 0x4E2D.
    char32_t cp = extra == 0 ? b : b & (0x3f >> extra);
    for (int k = 1; k <= extra; ++k) {
        const auto c = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
        if ((c & 0xc0) != 0x80) {
            ++i;
            return 0xfffd;
        }
        cp = (cp << 6) | (c & 0x3f);
    }
    i += static_cast<std::size_t>(extra) + 1;
    return cp;
}

}  // namespace

std::vector<char32_t> codepoints(std::string_view text) {
    std::vector<char32_t> out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) out.push_back(next_codepoint(text, i));
    return out;
}

std::string utf8(char32_t cp) {
    std::string out;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xc0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xe0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    }
    return out;
}

namespace {

// The letters of initials_of, read from the table in place.
std::string_view letters_of(char32_t cp) {
    static constexpr std::string_view ascii = "abcdefghijklmnopqrstuvwxyz0123456789";
    // Full-width forms become ASCII first, capitals straight to lower case: U+FF22 gives 'b'.
    if (cp >= 0xff10 && cp <= 0xff19)
        cp -= 0xff10 - U'0';  // full-width digits
    else if (cp >= 0xff21 && cp <= 0xff3a)
        cp -= 0xff21 - U'a';  // full-width capitals
    else if (cp >= 0xff41 && cp <= 0xff5a)
        cp -= 0xff41 - U'a';
    if (cp >= U'A' && cp <= U'Z') return ascii.substr(cp - U'A', 1);
    if (cp >= U'a' && cp <= U'z') return ascii.substr(cp - U'a', 1);
    if (cp >= U'0' && cp <= U'9') return ascii.substr(26 + (cp - U'0'), 1);
    const auto& t = table();
    // Finds the first chunk starting after cp, then steps back one. With chunks at 100 and 200,
    // 150 is offset 50 of the first, and has no letters if that chunk holds only 40 entries.
    auto it = std::upper_bound(t.begin(), t.end(), cp, [](char32_t c, const chunk& k) { return c < k.first; });
    if (it == t.begin()) return {};
    --it;
    const std::size_t at = cp - it->first;
    return at < it->second.size() ? std::string_view(it->second[at]) : std::string_view();
}

}  // namespace

std::string initials_of(char32_t cp) { return std::string(letters_of(cp)); }

std::vector<std::string> initials_variants(std::string_view name, std::size_t cap) {
    if (cap == 0) return {};
    // Most names have one reading a character: their one spelling is read off at once.
    std::string spelling;
    spelling.reserve(name.size());
    std::size_t i = 0;
    while (i < name.size()) {
        const std::size_t at = i;
        const auto letters = letters_of(next_codepoint(name, i));
        if (letters.size() > 1) {
            // Steps back so that the loop below reads this character again, with all its readings.
            i = at;
            break;
        }
        if (!letters.empty()) spelling += letters[0];
    }
    std::vector<std::string> out{std::move(spelling)};
    while (i < name.size()) {
        const auto letters = letters_of(next_codepoint(name, i));
        if (letters.empty()) continue;
        std::vector<std::string> next;
        // The usual reading of every character first, then one character at a
        // time on another reading, as far as the cap allows.
        for (char l : letters) {
            // With a cap of 4, readings "ab", "cd", "ef" grow to a, b; then ac, bc, ad, bd; then
            // ace, bce, ade, bde, leaving no room for f. The first spelling holds every
            // character's first reading.
            for (const auto& v : out) {
                if (next.size() >= cap) break;
                next.push_back(v + l);
            }
        }
        out = std::move(next);
    }
    // A name without any letters has no spelling, rather than one empty one.
    if (out.size() == 1 && out[0].empty()) out.clear();
    return out;
}

std::string spelling_line(std::string_view name) {
    std::string out;
    for (const auto& v : initials_variants(name)) out += v + ' ';
    return out;
}

long long name_check(std::string_view name) {
    // FNV-1a over the bytes: a name changed behind the index's back leaves a
    // check that differs, but for one chance in 2^64.
    unsigned long long h = 14695981039346656037ULL;
    for (char c : name) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ULL;
    }
    return static_cast<long long>(h);
}

// ASCII only: full-width letters are refused here, although letters_of reads them.
bool initials_text(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

}  // namespace rentora::find
