/*
 * Turns what the clerk types into values and queries the store can take. A search goes through
 * filmsearch, which gets its comparison from classify and, for a numeric column, its value from
 * asnumber; the typed value travels as a parameter, not as query text. Fields about to be saved go
 * through checkwhole instead, which is stricter: no blanks, no plus sign, no decimal point, and a
 * 32-bit range.
 */
#include "catalogue/filmfields.h"

#include <charconv>
#include <cstdint>
#include <limits>

#include "store/schema.h"

namespace rentora {

searchclass classify(const std::string& field) {
    if (field == "影片编号" || field == "影片名称") return searchclass::single;
    if (field == "导演" || field == "影片类型" || field == "影片格式" || field == "影片语言" || field == "演员") {
        return searchclass::list;
    }
    return searchclass::number;
}

std::optional<filmquery> filmsearch(const std::string& field, const std::string& value) {
    // Every film with the actor: the actors live in a table of their own.
    if (field == "演员") {
        // The subquery lists a film once even if 演员 holds the same actor twice for it, which a
        // plain join would not.
        return filmquery{"select * from 影片资料 where 影片编号 in (select 影片编号 from 演员 where 演员 = ?)",
                         {dbvalue(value)}};
    }
    // Only a column of the table may reach the query text, quoted; the value is a parameter.
    if (!hascolumn("影片资料", field)) return std::nullopt;
    const std::string sql = "select * from 影片资料 where " + quoteid(field) + " = ?";
    if (classify(field) != searchclass::number) return filmquery{sql, {dbvalue(value)}};
    // classify calls every name it does not list numeric, so a text column can get this far and is
    // turned away here.
    if (!isnumbercolumn("影片资料", field)) return std::nullopt;
    auto n = asnumber(value);
    if (!n) return std::nullopt;
    return filmquery{sql, {*n}};
}

std::string trimblanks(const std::string& text) {
    const auto begin = text.find_first_not_of(' ');
    if (begin == std::string::npos) return std::string();
    const auto end = text.find_last_not_of(' ');
    return text.substr(begin, end - begin + 1);
}

std::optional<dbvalue> asnumber(const std::string& text) {
    const std::string t = trimblanks(text);
    std::size_t at = 0;
    bool negative = false;
    if (at < t.size() && (t[at] == '+' || t[at] == '-')) negative = t[at++] == '-';
    std::size_t digits = 0, points = 0;
    for (std::size_t i = at; i < t.size(); ++i) {
        if (t[i] >= '0' && t[i] <= '9')
            ++digits;
        else if (t[i] == '.')
            ++points;
        else
            return std::nullopt;
    }
    // "5." and ".5" pass; "", "-", "." and "1.2.3" do not.
    if (digits == 0 || points > 1) return std::nullopt;
    const char* begin = t.data() + at;
    const char* end = t.data() + t.size();
    if (points == 0) {
        // Whole digits too long for a long long, such as twenty nines, fail here and are read as a
        // double below.
        long long n = 0;
        const auto [stop, ec] = std::from_chars(begin, end, n);
        if (ec == std::errc() && stop == end) return dbvalue(negative ? -n : n);
    }
    double d = 0;
    const auto [stop, ec] = std::from_chars(begin, end, d, std::chars_format::fixed);
    if (ec != std::errc() || stop != end) return std::nullopt;
    return dbvalue(negative ? -d : d);
}

wholecheck checkwhole(const std::string& text, long long* out) {
    if (text.empty()) return wholecheck::empty;
    // A stock sold below zero is stored with a sign, and must come back in.
    const bool negative = text[0] == '-';
    const std::string body = negative ? text.substr(1) : text;
    if (body.empty()) return wholecheck::notdigits;
    for (char c : body) {
        if (c < '0' || c > '9') return wholecheck::notdigits;
    }
    // Leading zeros do not count against the range.
    const auto first = body.find_first_not_of('0');
    // "-007" leaves "7", and "000" leaves "0" rather than nothing.
    const std::string digits = first == std::string::npos ? "0" : body.substr(first);
    const wholecheck beyond = negative ? wholecheck::toosmall : wholecheck::toolarge;
    // Ten digits at most always fit a long long, so the conversion below cannot overflow and
    // 9999999999 still reaches the range test.
    if (digits.size() > 10) return beyond;
    long long n = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // The sign goes on before the range test because the range is uneven: -2147483648 passes,
    // 2147483648 is too large.
    if (negative) n = -n;
    if (n > std::numeric_limits<std::int32_t>::max() || n < std::numeric_limits<std::int32_t>::min()) return beyond;
    if (out != nullptr) *out = n;
    return wholecheck::ok;
}

}  // namespace rentora
