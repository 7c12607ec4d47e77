#pragma once

#include <array>
#include <optional>
#include <string>

#include "data/dbconn.h"

namespace rentora {

// The column of 影片资料 that each detail field txtinfo(0) to txtinfo(8) holds.
inline constexpr std::array<const char*, 9> txtinfo_columns = {
    "影片编号", "影片名称", "导演", "发行年度", "时间长度", "出租价格", "购买价格", "总数", "影片介绍",
};
// The label of each detail field, without its colon, for messages.
inline constexpr std::array<const char*, 9> txtinfo_labels = {
    "影片编号", "影片名称", "导演", "发行年度", "时间长度", "出租价格", "购买价格", "影片总数", "影片介绍",
};
// The fields that take digits only: 发行年度, 时间长度, 出租价格, 购买价格, 总数.
inline constexpr int first_number_field = 3;
inline constexpr int last_number_field = 7;
inline bool isnumberfield(int i) { return i >= first_number_field && i <= last_number_field; }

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
