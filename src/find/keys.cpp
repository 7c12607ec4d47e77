#include "find/keys.h"

#include "find/pinyin.h"

namespace rentora::find {

namespace {

std::string unit(char32_t cp) {
    static const char hex[] = "0123456789abcdef";
    if (cp >= U'A' && cp <= U'Z') return std::string(1, static_cast<char>(cp - U'A' + U'a'));
    if ((cp >= U'a' && cp <= U'z') || (cp >= U'0' && cp <= U'9')) return std::string(1, static_cast<char>(cp));
    if (cp < 0x80) return std::string{'x', hex[cp >> 4], hex[cp & 0xf]};
    return utf8(cp);
}

std::vector<std::string> units(std::string_view text) {
    std::vector<std::string> out;
    for (char32_t cp : codepoints(text)) out.push_back(unit(cp));
    return out;
}

// Follows the last character of a name among its runs of two: no character
// is spelt "xx", so the run is no real pair, and a single character typed
// finds the names it ends as well as those where another character follows.
const char* const end_mark = "xx";

// Begins every run of the initials, so that they share no token with the
// names: a query of one kind never reads the other's lists, where the
// initials "yp0..." of a million names would make a name query for "p0"
// read a million entries to find none. A private-use character, which a
// name hardly ever holds (and the rule checks every row found anyway).
const std::string initials_mark = "\xee\x80\x80";  // U+E000

void grams(const std::vector<std::string>& u, int n, std::string& out, const std::string& mark) {
    const auto size = static_cast<std::size_t>(n);
    for (std::size_t i = 0; i + size <= u.size(); ++i) {
        if (!out.empty()) out += ' ';
        out += mark;
        for (std::size_t k = 0; k < size; ++k) out += u[i + k];
    }
}

// The runs a name, or one spelling of its initials, is indexed by.
void stored_grams(const std::vector<std::string>& u, int n, std::string& out, const std::string& mark) {
    grams(u, n, out, mark);
    if (n == 2 && !u.empty()) {
        if (!out.empty()) out += ' ';
        out += mark + u.back() + end_mark;
    }
}

// Each character of the text as it stands in a folded name.
std::vector<std::string> plain_units(std::string_view text) {
    std::vector<std::string> out;
    for (char32_t cp : codepoints(fold(text))) out.push_back(utf8(cp));
    return out;
}

gramquery query(const std::vector<std::string>& u, const std::vector<std::string>& plain, bool initials = false) {
    if (u.empty()) return {};
    // Every run of two that begins with the character, the end mark's too.
    // A unit is letters and digits only, so the prefix is one token.
    const std::string mark = initials ? initials_mark : "";
    gramquery g;
    if (u.size() == 1) {
        g.n = 2;
        g.match = mark + u.front() + "*";
        return g;
    }
    const int n = u.size() == 2 ? 2 : 3;
    std::string phrase;
    grams(u, n, phrase, mark);
    g.n = n;
    g.match = '"' + phrase + '"';
    for (std::size_t i = 0; n == 3 && i + 3 <= u.size(); ++i) {
        g.terms.push_back(mark + u[i] + u[i + 1] + u[i + 2]);
        g.parts.push_back(plain[i] + plain[i + 1] + plain[i + 2]);
    }
    return g;
}

}  // namespace

std::string name_grams(std::string_view name, int n) {
    std::string out;
    stored_grams(units(name), n, out, "");
    return out;
}

std::string initials_grams(const std::vector<std::string>& variants, int n) {
    std::string out;
    for (const auto& v : variants) stored_grams(units(v), n, out, initials_mark);
    return out;
}

gramquery name_query(std::string_view text) { return query(units(text), plain_units(text)); }

gramquery initials_query(std::string_view letters) { return query(units(fold(letters)), plain_units(letters), true); }

std::string narrowed(const gramquery& g, const std::vector<bool>& chosen) {
    std::string out;
    bool all = true;
    for (std::size_t i = 0; i < g.terms.size(); ++i) {
        if (i >= chosen.size() || !chosen[i]) {
            all = false;
            continue;
        }
        if (!out.empty()) out += ' ';
        out += g.terms[i];
    }
    return all || out.empty() ? g.match : out;
}

std::string fold(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

}  // namespace rentora::find
