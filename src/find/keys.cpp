#include "find/keys.h"

#include "find/pinyin.h"

namespace rentora::find {

namespace {

std::string token(char32_t cp) {
    static const char hex[] = "0123456789abcdef";
    if (cp >= U'A' && cp <= U'Z') return std::string(1, static_cast<char>(cp - U'A' + U'a'));
    if ((cp >= U'a' && cp <= U'z') || (cp >= U'0' && cp <= U'9')) return std::string(1, static_cast<char>(cp));
    if (cp < 0x80) return std::string{'x', hex[cp >> 4], hex[cp & 0xf]};
    return utf8(cp);
}

}  // namespace

std::string name_tokens(std::string_view name) {
    std::string out;
    for (char32_t cp : codepoints(name)) {
        if (!out.empty()) out += ' ';
        out += token(cp);
    }
    return out;
}

std::string initials_tokens(const std::vector<std::string>& variants) {
    std::string out;
    for (const auto& v : variants) {
        if (!out.empty()) out += " xx";
        for (char c : v) {
            if (!out.empty()) out += ' ';
            out += c;
        }
    }
    return out;
}

std::string name_phrase(std::string_view text) { return '"' + name_tokens(text) + '"'; }

std::string initials_phrase(std::string_view letters) {
    return '"' + initials_tokens({fold(letters)}) + '"';
}

std::string fold(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

}  // namespace rentora::find
