#pragma once

// The reports one by one, behind runreport() and nextrows().
#include "reports/query.h"
#include "reports/reports.h"

namespace rentora::sheets {

reportsheet out(store& db, dbconn& c, const reportoptions& o, std::size_t first);
std::vector<reportrow> outafter(dbconn& c, const reportoptions& o, const reportrow& last, std::size_t n);
reportsheet stock(dbconn& c, const reportoptions& o, std::size_t first);
std::vector<reportrow> stockafter(dbconn& c, const reportoptions& o, const reportrow& last, std::size_t n);
reportsheet takings(store& db, dbconn& c, const reportoptions& o);
reportsheet top(store& db, dbconn& c, const reportoptions& o);

std::string number(long long n);

}  // namespace rentora::sheets
