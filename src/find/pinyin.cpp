#include "find/pinyin.h"

#include <algorithm>
#include <map>

namespace rentora::find {

extern const pinyinchunk pinyin_chunks[];
extern const std::size_t pinyin_chunk_count;

namespace {

// Each chunk's entries, split once: the table is a constant of the program.
const std::map<char32_t, std::vector<std::string>>& table() {
    static const std::map<char32_t, std::vector<std::string>> chunks = [] {
        std::map<char32_t, std::vector<std::string>> out;
        for (std::size_t c = 0; c < pinyin_chunk_count; ++c) {
            auto& entries = out[pinyin_chunks[c].first];
            entries.reserve(static_cast<std::size_t>(pinyin_chunks[c].count));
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
        return out;
    }();
    return chunks;
}

}  // namespace

std::vector<char32_t> codepoints(std::string_view text) {
    std::vector<char32_t> out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xe ? 2 : (b >> 3) == 0x1e ? 3 : -1;
        if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size()) {
            out.push_back(0xfffd);
            ++i;
            continue;
        }
        char32_t cp = extra == 0 ? b : b & (0x3f >> extra);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            const auto c = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((c & 0xc0) != 0x80) ok = false;
            cp = (cp << 6) | (c & 0x3f);
        }
        if (!ok) {
            out.push_back(0xfffd);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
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

std::string initials_of(char32_t cp) {
    if (cp >= 0xff10 && cp <= 0xff19)
        cp -= 0xff10 - U'0';  // full-width digits
    else if (cp >= 0xff21 && cp <= 0xff3a)
        cp -= 0xff21 - U'a';  // full-width capitals
    else if (cp >= 0xff41 && cp <= 0xff5a)
        cp -= 0xff41 - U'a';
    if (cp >= U'A' && cp <= U'Z') return std::string(1, static_cast<char>(cp - U'A' + U'a'));
    if ((cp >= U'a' && cp <= U'z') || (cp >= U'0' && cp <= U'9')) return std::string(1, static_cast<char>(cp));
    const auto& t = table();
    auto it = t.upper_bound(cp);
    if (it == t.begin()) return {};
    --it;
    const std::size_t at = cp - it->first;
    return at < it->second.size() ? it->second[at] : std::string();
}

std::vector<std::string> initials_variants(std::string_view name, std::size_t cap) {
    std::vector<std::string> out{std::string()};
    for (char32_t cp : codepoints(name)) {
        const std::string letters = initials_of(cp);
        if (letters.empty()) continue;
        std::vector<std::string> next;
        // The usual reading of every character first, then one character at a
        // time on another reading, as far as the cap allows.
        for (char l : letters) {
            for (const auto& v : out) {
                if (next.size() >= cap) break;
                next.push_back(v + l);
            }
        }
        out = std::move(next);
    }
    if (out.size() == 1 && out[0].empty()) out.clear();
    return out;
}

bool initials_text(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

}  // namespace rentora::find
