#include "find/keys.h"

#include <algorithm>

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

// Follows the last characters of a name: no character is spelt "xx", so a
// run ending with it is no real run, and a part of one or two characters
// typed is the start of a run wherever it stands, at the end too.
const char* const end_mark = "xx";

// Begins every run of the initials that holds a letter, so that they share
// no token with the names: a query of one kind never reads the other's
// lists, where the initials "yp0..." of a million names would make a name
// query for "p0" read a million entries to find none. A private-use
// character, which a name hardly ever holds (and the rule checks every row
// found anyway).
const std::string initials_mark = "\xee\x80\x80";  // U+E000

// The mark a run of initials takes: none for digits only, which the name
// holds as they are.
std::string mark_of(const std::vector<std::string>& u, std::size_t at, std::size_t size, bool initials) {
    if (!initials) return "";
    for (std::size_t k = 0; k < size; ++k) {
        if (u[at + k].size() == 1 && u[at + k][0] >= 'a' && u[at + k][0] <= 'z') return initials_mark;
    }
    return "";
}

void grams(const std::vector<std::string>& u, std::size_t size, std::string& out, bool initials) {
    for (std::size_t i = 0; i + size <= u.size(); ++i) {
        if (!out.empty()) out += ' ';
        out += mark_of(u, i, size, initials);
        for (std::size_t k = 0; k < size; ++k) out += u[i + k];
    }
}

// The runs a name, or one spelling of its initials, is indexed by: its runs
// of three, then its last two characters and its last one, each with the end
// mark. A part of one or two characters is the start of one of these.
void stored_grams(const std::vector<std::string>& u, std::string& out, bool initials) {
    grams(u, 3, out, initials);
    for (std::size_t size = std::min<std::size_t>(2, u.size()); size > 0; --size) {
        if (!out.empty()) out += ' ';
        out += mark_of(u, u.size() - size, size, initials);
        for (std::size_t k = u.size() - size; k < u.size(); ++k) out += u[k];
        out += end_mark;
    }
}

// The runs the previous version kept, in a column each: runs of n, and for
// n = 2 the last character with the end mark, every run of the initials
// marked.
void older_grams(const std::vector<std::string>& u, int n, std::string& out, const std::string& mark) {
    const auto size = static_cast<std::size_t>(n);
    for (std::size_t i = 0; i + size <= u.size(); ++i) {
        if (!out.empty()) out += ' ';
        out += mark;
        for (std::size_t k = 0; k < size; ++k) out += u[i + k];
    }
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
    gramquery g;
    // Every run that begins with the one or two characters. A unit is letters
    // and digits only, so the prefix is one token.
    if (u.size() <= 2) {
        g.n = 2;
        std::string part;
        for (const auto& x : u) part += x;
        g.match = mark_of(u, 0, u.size(), initials) + part + '*';
        // Digits typed as initials begin runs of digits only, left unmarked,
        // and runs that go on to a letter, marked.
        if (initials && g.match.front() != initials_mark.front()) g.match += " OR " + initials_mark + part + '*';
        return g;
    }
    // The index keeps no positions: the rows holding every run of three,
    // which the rule then checks.
    g.n = 3;
    grams(u, 3, g.match, initials);
    for (std::size_t i = 0; i + 3 <= u.size(); ++i) {
        g.terms.push_back(mark_of(u, i, 3, initials) + u[i] + u[i + 1] + u[i + 2]);
        g.parts.push_back(plain[i] + plain[i + 1] + plain[i + 2]);
    }
    return g;
}

}  // namespace

std::string name_runs(std::string_view name, const std::vector<std::string>& variants) {
    std::string out;
    stored_grams(units(name), out, false);
    for (const auto& v : variants) stored_grams(units(v), out, true);
    return out;
}

std::string older_name_grams(std::string_view name, int n) {
    std::string out;
    older_grams(units(name), n, out, "");
    return out;
}

std::string older_initials_grams(const std::vector<std::string>& variants, int n) {
    std::string out;
    for (const auto& v : variants) older_grams(units(v), n, out, initials_mark);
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
