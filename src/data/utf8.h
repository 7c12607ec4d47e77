#pragma once

#include <cstddef>
#include <string_view>

namespace rentora {

// The length of the UTF-8 sequence at `at`, or 0 where there is none (a stray
// byte, a cut sequence, an overlong form, a surrogate, beyond U+10FFFF).
std::size_t utf8_at(std::string_view s, std::size_t at);
// Whether the whole text is UTF-8.
bool isutf8(std::string_view s);

}  // namespace rentora
