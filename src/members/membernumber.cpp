#include "members/membernumber.h"

#include <algorithm>

#include "store/dblink.h"
#include "store/schema.h"

namespace rentora {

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
    if (last && isnumber(*last)) {
        std::string next = plusone(*last);
        link.closedb();
        link.opendb("select * from 客户 where 客户号 = ?", {dbvalue(next)});
        if (link.myrec.eof()) return next;
    }
    // Its terms are those of the partial index 客户_号码, which ranks the
    // numeric numbers by value: the engine reads one entry at its end.
    link.closedb();
    link.opendb(largest_numeric);
    if (link.myrec.eof()) return "1";
    return plusone(link.myrec.text("客户号"));
}

}  // namespace rentora
