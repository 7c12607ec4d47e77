#pragma once

// The reports one by one, behind runreport() and nextrows().
#include "reports/query.h"
#include "reports/reports.h"

#include <limits>
#include <string_view>
#include <unordered_map>

namespace rentora::sheets {

reportsheet out(store& db, dbconn& c, const reportoptions& o, std::size_t first);
std::vector<reportrow> outafter(dbconn& c, const reportoptions& o, const reportrow& last, std::size_t n);
reportsheet stock(dbconn& c, const reportoptions& o, std::size_t first);
std::vector<reportrow> stockafter(dbconn& c, const reportoptions& o, const reportrow& last, std::size_t n);
reportsheet takings(store& db, dbconn& c, const reportoptions& o);
reportsheet top(store& db, dbconn& c, const reportoptions& o);

// The journal's lines one by one, undone ones and undos shown as such.
reportsheet lines(dbconn& c, const reportoptions& o, std::size_t first);
std::vector<reportrow> linesafter(dbconn& c, const reportoptions& o, const reportrow& last, std::size_t n);

// 盘点差异: the open count's differences.
reportsheet stocktake(dbconn& c);
// 交班记录: the shifts ended in the period, those with a difference marked.
reportsheet shifts(dbconn& c, const reportoptions& o);

std::string number(long long n);
// Two amounts added, held at the ends of the range instead of wrapping round:
// the program writes amounts of at most 2^31 a line, so only a file written
// by other hands comes near them, and its total must not turn negative.
inline long long plus(long long a, long long b) {
    long long r = 0;
    if (__builtin_add_overflow(a, b, &r))
        return b > 0 ? std::numeric_limits<long long>::max() : std::numeric_limits<long long>::min();
    return r;
}
// A period as a note names it: one day, or its first and last.
std::string periodtext(const period& p);
// The ASCII letters folded, as the engine's case rule compares film numbers.
inline char folded(char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; }
std::string folded(std::string_view s);

// The rentals of a period that were undone, by film number folded: their
// count and the sum their undo lines took off (a negative amount).
struct undonecount {
    long long times = 0, sum = 0;
};
using undonerentals = std::unordered_map<std::string, undonecount>;
undonerentals undonein(dbconn& c, const dbparams& range);
// What a total says of the undone lines it has taken off, if any.
std::string undonenote(long long undos);

}  // namespace rentora::sheets
