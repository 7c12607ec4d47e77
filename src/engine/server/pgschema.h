#pragma once

#include <string>
#include <vector>

namespace rentora {

class dbconn;

// The file's tables on the shop's server: the same names and column order,
// every identifier quoted, text that ignores the case of Latin letters only
// (citext under the C locale), and a first column "rowid" that keeps the order
// rows were added in.
std::vector<std::string> server_schema_statements();

// True when the server database's schema holds the table (kind "table") or
// the index (kind "index") of that name.
bool server_has(dbconn& conn, const std::string& kind, const std::string& name);

// True when the server database holds what the program's later versions
// added to the file (the journal and its indexes, the index of names, the
// append-only rights): nothing for add_missing_server_schema to do.
bool server_schema_complete(dbconn& conn);
// Adds what is missing of it; the caller holds the write transaction and
// reads what is missing again under it.
void add_missing_server_schema(dbconn& conn);

// Makes the tables on an empty server database, with the 自定义 row (prices
// 0 and 0), in the caller's write transaction. Refuses a database that
// already holds them.
void make_server_tables(dbconn& conn);

}  // namespace rentora
