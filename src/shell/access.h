#pragma once

#include <string>

namespace rentora {

class dblink;

inline const char* const senior_level = "高级管理员";

// True when the account that logged in, its row as it stands in the database
// now, has the senior level. Another account of the same name does not count.
// Throws dberror when the database cannot be read.
bool issenior(dblink& link, long long adminrow);

}  // namespace rentora
