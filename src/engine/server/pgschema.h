#pragma once

#include <string>
#include <vector>

namespace rentora {

class dbconn;
class store;

// The file's tables on the shop's server: the same names and column order,
// every identifier quoted, text that ignores the case of Latin letters only
// (citext under the C locale), and a first column "rowid" that keeps the order
// rows were added in.
std::vector<std::string> server_schema_statements();

// Makes the tables on an empty server database, in one transaction, with the
// 自定义 row (prices 0 and 0). Refuses a database that already holds them.
void create_server_schema(store& s);

// The tables and a first senior administrator (unlock password = login
// password, both hashed), in one transaction.
void init_server_database(store& s, const std::string& admin, const std::string& password);

// Adds to a server database what the program's later versions added to the
// file (the journal and its indexes), in one transaction.
void upgrade_server_schema(store& s);

// True when the server database's schema holds the table (kind "table") or
// the index (kind "index") of that name.
bool server_has(dbconn& conn, const std::string& kind, const std::string& name);

// True when the server database holds the program's tables.
bool server_has_schema(store& s);

}  // namespace rentora
