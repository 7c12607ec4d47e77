#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "data/dbconn.h"
#include "data/diskio.h"

namespace rentora {

class store;
class dbconn;

struct column {
    std::string name;
    bool number;         // whole number; otherwise text
    bool exact = false;  // text compared as it is; otherwise Latin letters ignore their case
    bool unique = false;
};

struct table {
    std::string name;
    std::vector<column> columns;  // in table order
    bool added = false;           // newer than the first files: an older file may lack it
};

// The tables of cd.mdb, in a fixed order: the nine of every file, then the
// ones added since.
const std::vector<table>& schema_tables();
// The statements that make the tables and indexes of a new file, in order.
std::vector<std::string> schema_statements();
// The same indexes in the server's words (the tables it makes from their columns).
std::vector<std::string> server_index_statements();
const table* find_table(const std::string& name);
// True when `name` is a column of `table`: the only way a name that the user
// typed may reach a query.
bool hascolumn(const std::string& table, const std::string& name);
bool isnumbercolumn(const std::string& table, const std::string& name);

class dbconn;

// Creates cd.mdb with all the tables and their indexes, keyed with the
// store's password. Fails if the file exists.
void create_database(store& s);
// The same at any path, readable by its owner only; `fill` adds rows in the
// same transaction, so that the file is complete or not there at all.
void build_database(const std::filesystem::path& path, const std::string& password,
                    const std::function<void(dbconn&)>& fill);

// A table or index added since the first files were made: an older file may
// lack it, and upgrade_database() creates it.
struct addition {
    const char* kind;  // "table" or "index", as sqlite_master names it
    const char* name;
    const char* ddl;
    // An index in the server's words where they differ from the file's; a
    // table the server makes from its columns.
    const char* server = nullptr;
};
const std::vector<addition>& schema_additions();

// Brings a file made before the additions up to date, all of them in one
// transaction; a file that has them all is not written. A file of the first
// release's encryption is migrated to the current one first. Throws dberror.
void upgrade_database(store& s, diskio& io = diskio::system());

// The members whose numbers are numbers, largest first by value, with the
// terms of the index 客户_号码 that ranks them: one index entry read.
// The server's partial index names the digits-only numbers by a pattern of its own.
inline constexpr dbsql largest_numeric = {
    "select * from 客户 where rowid = (select rowid from 客户 where 客户号 <> '' and 客户号 not glob '*[^0-9]*' "
    "order by length(ltrim(客户号, '0')) desc, ltrim(客户号, '0') desc limit 1)",
    "select * from 客户 where rowid = (select rowid from 客户 where 客户号 <> '' and 客户号 !~ '^.*[^0-9].*$' "
    "order by length(ltrim(客户号, '0')) desc, ltrim(客户号, '0') desc limit 1)"};

// True when the open file's schema holds the nine tables and nothing that the
// program itself does not create (no trigger, no view, no other table or index).
// Objects the program adds to an older file may be missing.
bool check_schema(dbconn& conn, std::string* why, bool* foreign = nullptr);
// True when a file at any path opens with the store's password, passes
// check_schema and the engine's integrity check. `why` receives the reason otherwise.
bool check_file(store& keys, const std::filesystem::path& file, std::string* why);
// What the engine's integrity check finds wrong with an open file. A search
// index that lags behind its names (another tool wrote them, and the next
// start catches up) is no damage and is not listed, nor is an index that a
// connection without the index's functions could not compare with its names.
std::vector<std::string> integrity_problems(dbconn& conn);
bool check_database(const std::filesystem::path& file, const std::string& password, std::string* why);

}  // namespace rentora
