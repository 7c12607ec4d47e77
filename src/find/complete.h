#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "find/keys.h"

namespace rentora::find {

// One entry of a pick list: the exact stored name, and what tells two
// entries of the same name apart (a film's number and format, a member's
// number, an administrator's level).
struct pick {
    std::string name;
    std::string detail;
    long long rowid = 0;
};

// How a name matches typed text; lower is shown first.
enum class rank { starts = 0, initials_start = 1, contains = 2, initials_contain = 3, none = 4 };
// The rank of one name for one text: the rule the index queries follow.
rank rank_of(std::string_view name, std::string_view text);
// The same rule with the name's spellings given, as spelling_line makes them
// (the index keeps them beside each row): no pinyin worked out.
rank rank_with(std::string_view name, std::string_view spellings, std::string_view text);

constexpr int pick_limit = 20;

// The rows read before the index, and the fewer of them whose initials are
// worked out too (the dearer check): a part held by one name in a hundred is
// met among the first, and a part rarer than that has a short list in the
// index; initials held by one name in ten, likewise.
constexpr int first_rows = 2000;
constexpr int first_initials = 200;

// The two runs of a long text that the index is asked for, chosen over
// `sample` (the first names read, folded; for initials, with `spelt`, their
// spelling lines instead): see rank.cpp.
std::vector<bool> rarest(const gramquery& g, const std::vector<std::string>& sample, bool initials, bool spelt = false);

}  // namespace rentora::find
