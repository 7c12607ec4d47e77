#pragma once

#include <string>
#include <vector>

#include "data/dbconn.h"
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

// Every number that two rows of 影片资料 (影片编号) or 客户 (客户号) share, as
// the new file compares them: Latin letters without case. One line each.
std::vector<std::string> duplicates(const std::vector<newtable>& tables);

// Gives each later duplicate a new unique number; actor and rental rows move
// with a film where their number tells it apart from the one that keeps it.
std::vector<renumbered> renumber(std::vector<newtable>& tables);

// Builds cd.mdb in the store's folder from the tables, as import_jet describes.
void build(store& target, std::vector<newtable>& tables, const importoptions& o, importreport& report);

}  // namespace rentora
