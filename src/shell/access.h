#pragma once

#include <string>

namespace rentora {

class dblink;
class dbconn;

inline const char* const senior_level = "高级管理员";
inline const char* const norights = "对不起，您没有此权限！！！";

// True when the account that logged in, its row as it stands in the database
// now, has the senior level. Another account of the same name does not count.
// Throws dberror when the database cannot be read.
// Every write that needs the level asks again inside its own transaction,
// so that a screen opened before a demotion cannot commit after it.
bool issenior(dblink& link, long long adminrow);
// The same on a connection of its own, read in the transaction it runs.
bool issenior(dbconn& conn, long long adminrow);

}  // namespace rentora
