#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "data/dbconn.h"

namespace rentora {

// The detail fields txtinfo(0) to txtinfo(8) by what they hold: each one's
// value is its control's number, the order the fields are stored in.
enum class filmfield : std::size_t { number, title, director, year, length, rent, price, stock, intro };
constexpr std::size_t at(filmfield f) { return static_cast<std::size_t>(f); }

// The column of 影片资料 that each detail field holds.
inline constexpr std::array<const char*, 9> txtinfo_columns = {
    "影片编号", "影片名称", "导演", "发行年度", "时间长度", "出租价格", "购买价格", "总数", "影片介绍",
};
// The label of each detail field, without its colon, for messages.
inline constexpr std::array<const char*, 9> txtinfo_labels = {
    "影片编号", "影片名称", "导演", "发行年度", "时间长度", "出租价格", "购买价格", "影片总数", "影片介绍",
};
static_assert(std::string_view(txtinfo_columns[at(filmfield::number)]) == "影片编号" &&
                  std::string_view(txtinfo_columns[at(filmfield::title)]) == "影片名称" &&
                  std::string_view(txtinfo_columns[at(filmfield::director)]) == "导演" &&
                  std::string_view(txtinfo_columns[at(filmfield::year)]) == "发行年度" &&
                  std::string_view(txtinfo_columns[at(filmfield::length)]) == "时间长度" &&
                  std::string_view(txtinfo_columns[at(filmfield::rent)]) == "出租价格" &&
                  std::string_view(txtinfo_columns[at(filmfield::price)]) == "购买价格" &&
                  std::string_view(txtinfo_columns[at(filmfield::stock)]) == "总数" &&
                  std::string_view(txtinfo_columns[at(filmfield::intro)]) == "影片介绍",
              "each named field holds its own column");
// The fields that take digits only: 发行年度, 时间长度, 出租价格, 购买价格, 总数.
inline constexpr std::array<filmfield, 5> number_fields = {filmfield::year, filmfield::length, filmfield::rent,
                                                           filmfield::price, filmfield::stock};
constexpr bool isnumberfield(int i) {
    for (filmfield f : number_fields) {
        if (static_cast<int>(at(f)) == i) return true;
    }
    return false;
}

// How a search or a grid delete compares its value with the named column.
enum class searchclass {
    single,  // 影片编号, 影片名称: text equality, the first film into the fields
    list,    // 导演, 影片类型, 影片格式, 影片语言: text equality, every film into the grid
    number,  // anything else: numeric equality, every film into the grid
};
searchclass classify(const std::string& field);

// The value of the numeric class as a number: an optional sign, decimal digits
// and at most one decimal point, with blanks allowed around. Nothing otherwise.
std::optional<dbvalue> asnumber(const std::string& text);

// A whole-number field as the store takes it: digits with an optional leading
// "-", within the 32-bit range of the columns.
enum class wholecheck { ok, empty, notdigits, toolarge, toosmall };
wholecheck checkwhole(const std::string& text, long long* out = nullptr);
// The query for the films whose column `field` equals `value` under the
// comparison of its class. Nothing when no query can be made: `field` is no
// column of 影片资料, or the numeric class meets a text column or a value that
// is no number.
struct filmquery {
    std::string sql;
    dbparams params;
};
std::optional<filmquery> filmsearch(const std::string& field, const std::string& value);

// Leading and trailing blanks removed.
std::string trimblanks(const std::string& text);

}  // namespace rentora
