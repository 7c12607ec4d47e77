#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace rentora {

// A price typed on the basic-data screen as a signed 32-bit whole number.
// Blanks around it are ignored, a minus sign is allowed, and a fraction goes to
// the nearest whole number with a half going to the even neighbour. Nothing when
// the text is empty, is not a number, or lies outside the 32-bit range.
std::optional<std::int32_t> toprice(std::string_view text);

}  // namespace rentora
