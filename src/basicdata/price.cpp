/*
 * Turns typed text into a whole number in stages: trim, take the sign, split at the first point,
 * check the digits, add them up, round, then test the range. Any stage that fails gives nothing.
 */
#include "basicdata/price.h"

#include <limits>

namespace rentora {

namespace {

bool isdigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<std::int32_t> toprice(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return std::nullopt;
    text = text.substr(first, text.find_last_not_of(" \t") - first + 1);

    bool negative = false;
    if (text.front() == '-' || text.front() == '+') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    const auto point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    // "5." and ".5" pass with one side empty; a lone "-" or "." does not.
    if (whole.empty() && fraction.empty()) return std::nullopt;
    for (char c : whole) {
        if (!isdigit(c)) return std::nullopt;
    }
    for (char c : fraction) {
        if (!isdigit(c)) return std::nullopt;
    }

    // The whole part, stopped early once it is far beyond the 32-bit range.
    long long value = 0;
    for (char c : whole) {
        value = value * 10 + (c - '0');
        if (value > 10'000'000'000LL) return std::nullopt;
    }
    // Rounding on the digits themselves, so that 2.5 is exactly a half.
    if (!fraction.empty()) {
        const char lead = fraction.front();
        const bool beyond_half = fraction.substr(1).find_first_not_of('0') != std::string_view::npos;
        // 2.5 stays 2 and 3.5 becomes 4, while 2.51 becomes 3 because a digit follows the 5.
        if (lead > '5' || (lead == '5' && beyond_half) || (lead == '5' && value % 2 == 1)) ++value;
    }
    if (negative) value = -value;
    // Tested after rounding and sign: 2147483647.5 rounds up out of range, while -2147483648.5
    // rounds to the lowest value and passes.
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

}  // namespace rentora
