#include <algorithm>
#include <map>
#include <tuple>

#include "find/complete.h"
#include "find/keys.h"
#include "find/pinyin.h"

namespace rentora::find {

// The runs of the text to look up: the one that the fewest of the sample
// hold, the later ones first among equals (the start of what one types is
// the part most names share), and a rare one that shares as few characters
// with it as can be. The index reads every entry of each run it is
// asked for, so a run that nearly every name holds (影片 in "影片05432", the
// initials yp0 of a million films) would cost more than all the rest; the
// rule then checks each row the two runs lead to. Two runs that overlap are
// held by nearly the same rows ("435" and "354" both by every name holding
// "4354"), so together they leave a thousand rows of 3M names to check where
// two apart leave a few. `sample` holds folded names; for the runs of
// initials, their spellings are what is counted.
std::vector<bool> rarest(const gramquery& g, const std::vector<std::string>& sample, bool initials, bool spelt) {
    constexpr std::size_t asked = 2;
    std::vector<bool> keep(g.terms.size(), g.terms.size() <= asked);
    if (g.terms.size() <= asked) return keep;
    std::vector<std::string> spellings;  // one line a name, its spellings side by side
    if (initials && !spelt) {
        for (const auto& n : sample) spellings.push_back(spelling_line(n));
    }
    const auto& lines = initials && !spelt ? spellings : sample;
    std::vector<std::pair<std::size_t, std::size_t>> held;  // (names holding it, run from the end)
    for (std::size_t i = 0; i < g.parts.size(); ++i) {
        std::size_t n = 0;
        for (const auto& line : lines) n += line.find(g.parts[i]) != std::string::npos;
        held.emplace_back(n, g.parts.size() - 1 - i);
    }
    std::sort(held.begin(), held.end());
    const std::size_t last = g.parts.size() - 1, first = last - held[0].second;
    // The second: the one sharing the fewest characters with the first among
    // the rare (held by at most one in a hundred of the sample, whose counts
    // say little apart), else the rarest. How far each place is from the
    // nearest place of the first run's text, in two sweeps; a run the text
    // holds twice is as near as its nearer place.
    std::vector<std::size_t> apart(g.parts.size(), 3);
    for (int pass = 0; pass < 2; ++pass) {
        std::size_t from = 3;
        for (std::size_t k = 0; k < g.parts.size(); ++k) {
            const std::size_t i = pass == 0 ? k : g.parts.size() - 1 - k;
            from = g.parts[i] == g.parts[first] ? 0 : std::min<std::size_t>(from + 1, 3);
            apart[i] = std::min(apart[i], from);
        }
    }
    std::map<std::string, std::size_t> nearest;
    for (std::size_t i = 0; i < g.parts.size(); ++i) {
        auto [at, fresh] = nearest.try_emplace(g.parts[i], apart[i]);
        if (!fresh) at->second = std::min(at->second, apart[i]);
    }
    const auto order = [&](const std::pair<std::size_t, std::size_t>& h) {
        const std::size_t shared = 3 - nearest[g.parts[last - h.second]];
        return std::make_tuple(h.first * 100 <= sample.size() ? 0 : h.first, shared, h.first, h.second);
    };
    const auto second = std::min_element(held.begin() + 1, held.end(),
                                         [&](const auto& a, const auto& b) { return order(a) < order(b); });
    keep[first] = keep[last - second->second] = true;
    return keep;
}

namespace {

// The rule, the spellings given by `line` (spelling_line), asked for only
// when they can decide.
template <class spellings>
rank rank_by(std::string_view name, std::string_view text, const spellings& line) {
    if (text.empty()) return rank::none;
    const std::string n = fold(name), t = fold(text);
    if (n.compare(0, t.size(), t) == 0) return rank::starts;
    const bool inside = n.find(t) != std::string::npos;
    if (!initials_text(text)) return inside ? rank::contains : rank::none;
    // Typed initials hold no space, so they lie within one spelling of the line.
    const std::string_view l = line();
    const auto at = l.find(t);
    const bool anywhere = at != std::string_view::npos;
    const bool at_start = at == 0 || (anywhere && l.find(" " + t) != std::string_view::npos);
    if (at_start) return rank::initials_start;
    if (inside) return rank::contains;
    return anywhere ? rank::initials_contain : rank::none;
}

}  // namespace

rank rank_of(std::string_view name, std::string_view text) {
    std::string line;
    return rank_by(name, text, [&]() -> std::string_view {
        line = spelling_line(name);
        return line;
    });
}

rank rank_with(std::string_view name, std::string_view spellings, std::string_view text) {
    return rank_by(name, text, [&] { return spellings; });
}

}  // namespace rentora::find
