/*
 * Holds a large table's keys as one run of text, finds the rows whose keys are equal once folded,
 * and plans new numbers for the later ones. Rows are added first; the first groups() or holds()
 * after an add sorts them, and later calls reuse that order. Groups carry row indexes into the
 * same keylist, so they mean something only together with it. The renumbering functions append
 * report lines and fill the plan, which follow() then applies to rows that name a film.
 */
#include "import/keys.h"

#include <algorithm>

namespace rentora {

namespace {

// Bytes from 0x80 up pass unchanged, so UTF-8 text stays whole, and as unsigned values they sort
// after ASCII.
unsigned char folded(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

// As the folded texts compare: byte by byte, Latin capitals as small letters.
int foldcompare(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = folded(a[i]), y = folded(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    // A key that begins another sorts before it: 12 comes before 12-2.
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

std::string fold(std::string_view s) {
    std::string k(s);
    for (char& c : k) c = static_cast<char>(folded(c));
    return k;
}

// Throws std::out_of_range for a row that has no entry in names.
const std::string& nameat(const std::map<std::size_t, std::string>& names, std::size_t i) { return names.at(i); }

}  // namespace

// A null adds no text but still gets an end, which keeps the vectors in step: 12, null, 7 give the
// ends 2, 2, 3. An empty text has the same zero length, so only null_ tells the two apart.
void keylist::add(const dbvalue& key, std::size_t position) {
    const std::string* text = std::get_if<std::string>(&key);
    if (text) arena_ += *text;
    ends_.push_back(arena_.size());
    null_.push_back(text == nullptr);
    positions_.push_back(static_cast<std::uint32_t>(position));
    sortedok_ = false;
}

void keylist::sort() {
    if (sortedok_) return;
    sorted_.clear();
    for (std::size_t i = 0; i < size(); ++i) {
        // Rows without a key stay out, so they never count as duplicates of each other.
        if (!null(i)) sorted_.push_back(static_cast<std::uint32_t>(i));
    }
    std::sort(sorted_.begin(), sorted_.end(), [this](std::uint32_t a, std::uint32_t b) {
        const int c = foldcompare(at(a), at(b));
        // std::sort does not keep equal elements in order; the row index breaks the tie and so
        // settles which duplicate comes first.
        return c != 0 ? c < 0 : a < b;
    });
    sortedok_ = true;
}

std::vector<std::vector<std::size_t>> keylist::groups() {
    sort();
    std::vector<std::vector<std::size_t>> out;
    for (std::size_t b = 0; b < sorted_.size();) {
        std::size_t e = b + 1;
        while (e < sorted_.size() && foldcompare(at(sorted_[b]), at(sorted_[e])) == 0) ++e;
        // For the sorted keys a1, A1, b2 the first run is b = 0, e = 2 and makes a group; b2 alone
        // makes none.
        if (e - b >= 2)
            out.emplace_back(sorted_.begin() + static_cast<std::ptrdiff_t>(b),
                             sorted_.begin() + static_cast<std::ptrdiff_t>(e));
        b = e;
    }
    return out;
}

bool keylist::holds(const std::string& key) {
    sort();
    // The search needs the same comparison that sorted the rows. It gives the first key not below
    // the one asked for, so equality is still to be tested.
    const auto it =
        std::lower_bound(sorted_.begin(), sorted_.end(), key,
                         [this](std::uint32_t a, const std::string& k) { return foldcompare(at(a), k) < 0; });
    return it != sorted_.end() && foldcompare(at(*it), key) == 0;
}

void duplicatelines(keylist& keys, const std::vector<std::vector<std::size_t>>& groups,
                    const std::map<std::size_t, std::string>& names, const char* table, const char* label,
                    std::vector<std::string>& lines) {
    for (const auto& rows : groups) {
        const std::string first(keys.at(rows[0]));
        std::string line = std::string(table) + " " + label + " " + first + "：";
        for (std::size_t j = 0; j < rows.size(); ++j) {
            const std::size_t i = rows[j];
            line += (j ? "，" : "") + std::string("第 ") + std::to_string(keys.position(i)) + " 行 " + nameat(names, i);
            // Rows of a group may differ in case; such a row also shows its own spelling.
            if (keys.at(i) != first) line += "（编号 " + std::string(keys.at(i)) + "）";
        }
        lines.push_back(line);
    }
}

void renumberfilms(keylist& keys, const std::vector<std::vector<std::size_t>>& groups,
                   const std::map<std::size_t, std::string>& names, std::vector<renumbered>& out, renumbering& plan) {
    // New numbers given in this call, folded. keys does not learn of them: without this set the
    // third of three a1 would become a1-2 like the second.
    std::set<std::string> added;
    for (const auto& rows : groups) {
        std::map<std::string, std::size_t> owner;  // exact number -> the first film that holds it
        for (std::size_t i : rows) owner.emplace(std::string(keys.at(i)), i);
        // The first row keeps its number. With a1, A1 and A1-2 in the table, A1 finds A1-2 taken
        // and becomes A1-3.
        for (std::size_t j = 1; j < rows.size(); ++j) {
            const std::size_t i = rows[j];
            const std::string from(keys.at(i));
            std::string to;
            for (int k = 2;; ++k) {
                to = from + "-" + std::to_string(k);
                if (!keys.holds(fold(to)) && !added.count(fold(to))) break;
            }
            added.insert(fold(to));
            plan.films[i] = to;
            // The rows of a number move with the first film that held it exactly, if it is renumbered.
            if (owner[from] == i) plan.follows.insert(out.size());
            // out.size() is the index of the line pushed just below, so it has to be noted before
            // the push.
            plan.moved[from].push_back(out.size());
            out.push_back({"影片资料", keys.position(i), nameat(names, i), from, to});
        }
    }
}

void renumbermembers(keylist& keys, const std::vector<std::vector<std::size_t>>& groups,
                     const std::map<std::size_t, std::string>& names, long long top, std::vector<renumbered>& out,
                     renumbering& plan) {
    std::set<std::string> added;
    for (const auto& rows : groups) {
        for (std::size_t j = 1; j < rows.size(); ++j) {
            const std::size_t i = rows[j];
            // top runs on across the groups: from 120 the first duplicate tries 121 and the next
            // one starts at 122.
            std::string to;
            do to = std::to_string(++top);
            while (keys.holds(to) || added.count(to));
            added.insert(to);
            plan.members[i] = to;
            out.push_back({"客户", keys.position(i), nameat(names, i), std::string(keys.at(i)), to});
        }
    }
}

// lines must be the vector the renumbering appended to, in the same order, because the plan holds
// indexes into it. The number is looked up as written, not folded: if only A1 was renumbered, a
// row with a1 stays as it is.
void follow(dbparams& row, const renumbering& plan, std::vector<renumbered>& lines) {
    const std::string* n = std::get_if<std::string>(&row[1]);
    if (n == nullptr) return;
    const auto it = plan.moved.find(*n);
    if (it == plan.moved.end()) return;
    // Only the first line of a number can be the one its rows follow: the
    // film that held it exactly first; once moved, no later line sees them.
    const std::size_t first = it->second.front();
    if (plan.follows.count(first)) {
        row[1] = lines[first].to;
        ++lines[first].followed;
        return;
    }
    // Here the first film of the group kept this exact number, so the row is left alone and counts
    // against every renumbered film that shared it.
    for (std::size_t l : it->second) ++lines[l].ambiguous;
}

}  // namespace rentora
