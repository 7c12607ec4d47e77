#pragma once

#include <string>
#include <vector>

#include "data/dbconn.h"

namespace rentora {

// The program's tables, the same on both engines: their columns, the
// statements that make them in a file, and the server's words of their indexes.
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

// A table or index added since the first files were made: an older file may
// lack it, and the upgrade (store/upgrade.h) creates it.
struct addition {
    const char* kind;  // "table" or "index", as sqlite_master names it
    const char* name;
    const char* ddl;
    // An index in the server's words where they differ from the file's; a
    // table the server makes from its columns.
    const char* server = nullptr;
};
const std::vector<addition>& schema_additions();

// The members whose numbers are numbers, largest first by value, with the
// terms of the index 客户_号码 that ranks them: one index entry read.
// The server's partial index names the digits-only numbers by a pattern of its own.
inline constexpr dbsql largest_numeric = {
    "select * from 客户 where rowid = (select rowid from 客户 where 客户号 <> '' and 客户号 not glob '*[^0-9]*' "
    "order by length(ltrim(客户号, '0')) desc, ltrim(客户号, '0') desc limit 1)",
    "select * from 客户 where rowid = (select rowid from 客户 where 客户号 <> '' and 客户号 !~ '^.*[^0-9].*$' "
    "order by length(ltrim(客户号, '0')) desc, ltrim(客户号, '0') desc limit 1)"};

}  // namespace rentora
