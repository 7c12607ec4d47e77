#include "members/membernumber.h"

#include <algorithm>

#include "data/dblink.h"

namespace rentora {

namespace {

// The largest numeric member number: the longest digit string once leading
// zeros are gone. The engine ranks the rows by rowid and key alone and hands
// the program only the one row it picked. It does scan the table, which is
// why it serves only when the last member's number is not a number.
constexpr const char* largest_numeric =
    "select * from 客户 where rowid = (select rowid from 客户 where 客户号 <> '' and 客户号 not glob '*[^0-9]*' "
    "order by length(ltrim(客户号, '0')) desc, ltrim(客户号, '0') desc limit 1)";

}  // namespace

bool isnumber(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string plusone(std::string_view digits) {
    const auto first = digits.find_first_not_of('0');
    std::string n(first == std::string_view::npos ? std::string_view("0") : digits.substr(first));
    for (auto i = n.size(); i-- > 0;) {
        if (n[i] != '9') {
            ++n[i];
            return n;
        }
        n[i] = '0';
    }
    return "1" + n;
}

std::string suggest_number(dblink& link) {
    dbclose closer(link);
    link.opendb("select * from 客户");
    if (link.myrec.eof()) return "1";
    link.myrec.movelast();
    const auto last = link.myrec.get("客户号");
    if (last && isnumber(*last)) return plusone(*last);
    link.closedb();
    link.opendb(largest_numeric);
    if (link.myrec.eof()) return "1";
    return plusone(link.myrec.text("客户号"));
}

}  // namespace rentora
