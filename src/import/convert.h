#pragma once

#include <string>
#include <vector>

#include "data/dbconn.h"
#include "data/tables.h"
#include "import/import.h"

namespace rentora {

// A table as it is written into the new file: the schema's columns in order.
struct newtable {
    std::string name;
    std::vector<std::size_t> positions;  // each row's position in the old file
    std::vector<dbparams> rows;
};

// Turns the old cells into the schema's values: numbers as whole numbers,
// 借盘时期 as YYYY-MM-DD, texts as they are. Values that cannot be kept make
// their row a bad row.
newtable convert(const oldtable& old, std::vector<badrow>& bad, std::size_t& rounded);
// One row of it into `values`; what keeps the row out, or nothing.
std::string convertrow(const table& schema, const std::vector<int>& types, const oldrow& row, dbparams& values,
                       std::size_t& rounded);
// The name a duplicate's line shows: the second column, quoted.
std::string nameof(const dbparams& row);

// Every number that two rows of 影片资料 (影片编号) or 客户 (客户号) share, and
// every name two accounts of 管理员 share, as the new file compares them:
// Latin letters without case. One line each.
std::vector<std::string> duplicates(const std::vector<newtable>& tables);

// Gives each later duplicate a new unique number (an account a new name);
// actor and rental rows move with a film where their number tells it apart
// from the one that keeps it. Each of films and members only when held.
std::vector<renumbered> renumber(std::vector<newtable>& tables);

inline constexpr const char* senior_level = "高级管理员";

// Takes the blanks from around each account's level, so that "高级管理员 "
// counts as the senior level it was meant as. The names of the accounts changed.
std::vector<std::string> trimlevels(std::vector<newtable>& tables);
// Whether an account with a name has the senior level.
bool hassenior(const std::vector<newtable>& tables);
// Whether an account has this name, as the new file compares names.
bool hasadmin(const std::vector<newtable>& tables, const std::string& name);

struct importplan;

// The schema's column names of a table, in order, as the old file is asked for them.
std::vector<std::string> columnsof(const table& t);

// Builds cd.mdb in the store's folder, as import_jet describes: the tables
// held whole from `tables`, every other one read again from the old file
// row by row and changed as the plan says.
void build(store& target, std::vector<newtable>& tables, importplan& plan, const importoptions& o,
           importreport& report);

}  // namespace rentora
