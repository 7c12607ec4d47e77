#pragma once

#include <string>

namespace rentora {

// What a password field of the administrator screen shows in place of a
// stored password: eight characters from Unicode's private use area, which no
// keyboard types, so that no password a person chooses can be taken for it.
// The masked field draws each of them as "*".
inline constexpr const char* pwmask =
    "\xEE\x80\x80\xEE\x80\x80\xEE\x80\x80\xEE\x80\x80\xEE\x80\x80\xEE\x80\x80\xEE\x80\x80\xEE\x80\x80";  // 8 x U+E000

// True when a field holds nothing but mask characters: the mask as it was
// shown, or partly erased. Such a field keeps the stored password; no one
// erases part of a mask to choose a new one.
bool ismask(const std::string& field);

// True when any mask character is left in the field. A character typed into
// such a field replaces the whole of it.
bool holdsmask(const std::string& field);

// The password a person typed into a field: the field's text without any of
// the mask's characters, which are left over when someone types into a field
// that showed the mask instead of emptying it first.
std::string typedpw(const std::string& field);

}  // namespace rentora
