#pragma once

#include <charconv>
#include <limits>
#include <optional>
#include <string>

namespace rentora {

// The stock after a change of `delta`; nothing when the stored value is empty,
// no whole number, or would leave the range of one.
inline std::optional<long long> shifted(const std::optional<std::string>& stock, long long delta) {
    if (!stock || stock->empty()) return std::nullopt;
    long long n = 0;
    const char* begin = stock->data();
    const char* end = begin + stock->size();
    const auto [at, ec] = std::from_chars(begin, end, n);
    if (ec != std::errc() || at != end) return std::nullopt;
    if (delta > 0 && n > std::numeric_limits<long long>::max() - delta) return std::nullopt;
    if (delta < 0 && n < std::numeric_limits<long long>::min() - delta) return std::nullopt;
    return n + delta;
}

}  // namespace rentora
