#pragma once

#include <string>

namespace rentora {

class dblink;

inline const char* const senior_level = "高级管理员";

// True when the administrator's account, as it stands in the database now,
// has the senior level. Throws dberror when the database cannot be read.
bool issenior(dblink& link, const std::string& curadmin);

}  // namespace rentora
