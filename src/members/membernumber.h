#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rentora {

class dblink;

// True for a member number the shop can count on: one or more of "0" to "9".
bool isnumber(std::string_view text);

// One more than a digit string, in plain decimal form without leading zeros.
// Works on the text itself, so no member number is too long for it.
std::string plusone(std::string_view digits);

// The number proposed for a new member: one more than the 客户号 of the last
// row of the unordered member query, "1" on an empty table. When that last
// number is not a number, or one more is already on file, one more than the
// largest numeric member number, or "1" when there is none. Reads at most
// three rows through indexes; opens and closes `link`; throws dberror.
std::string suggest_number(dblink& link);

}  // namespace rentora
