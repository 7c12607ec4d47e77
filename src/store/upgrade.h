#pragma once

#include <string>

#include "data/diskio.h"

namespace rentora {

class store;

// Brings the data up to what this version of the program writes, on either
// engine: a file made before the additions gets them all in one transaction
// (a file that has them all is not written; one of the first release's
// encryption is migrated to the current one first), a server database what
// the later versions added. Throws dberror.
void upgrade_database(store& s, diskio& io = diskio::system());

// The server's part of it, in one transaction.
void upgrade_server_schema(store& s);

// Makes the tables on an empty server database, in one transaction, with the
// 自定义 row (prices 0 and 0). Refuses a database that already holds them.
void create_server_schema(store& s);

// The tables and a first senior administrator (unlock password = login
// password, both hashed), in one transaction.
void init_server_database(store& s, const std::string& admin, const std::string& password);

// True when the server database holds the program's tables.
bool server_has_schema(store& s);

}  // namespace rentora
